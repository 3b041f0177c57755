#include "platform/FileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/Errors.h"
#include "platform/FileIO.h"

namespace fileio {

namespace {

uint32_t Fail(int e) { return err::ErrorFromErrno(e); }

struct HookState {
  std::mutex lock;
  ReplaceHook hook = nullptr;
  void* context = nullptr;
};

HookState& Hook() {
  static HookState state;
  return state;
}


// A name for the temporary file beside the target. It starts with a dot so
// that a file left behind by a crash stays out of the user's way, and it
// names the target when the name leaves room for that.
std::string TemporaryName(const std::string& folder, const std::string& base) {
  static std::atomic<uint32_t> counter{0};
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t mix = (static_cast<uint64_t>(getpid()) << 32) ^ static_cast<uint64_t>(now.tv_nsec) ^
                 (static_cast<uint64_t>(counter.fetch_add(1)) << 20) ^ static_cast<uint64_t>(now.tv_sec);
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".zq-%012llx", static_cast<unsigned long long>(mix & 0xFFFFFFFFFFFFull));
  std::string name = base.size() <= 200 ? "." + base + suffix : std::string(suffix);
  return folder.empty() ? name : folder + "/" + name;
}

// Makes the rename itself durable. Some file systems cannot flush a folder;
// the data is on the disk by then, so that is not an error.
void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Opens a new temporary file; retries names that happen to exist.
int OpenTemporary(const std::string& folder, const std::string& base, std::string& tempPath, mode_t mode) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    tempPath = TemporaryName(folder, base);
    int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Gives the new file the owner, group and permission bits of the file it
// replaces before any byte of the document is in it, so that nobody who may
// not read the document can read a copy of it. Only root may give a file to
// another owner; a file of another owner then keeps at least its group where
// the process may set it. The set-id bits are left to FinishOwnership.
uint32_t TakeOwnership(int fd, const struct stat& original) {
  if (::fchown(fd, original.st_uid, original.st_gid) != 0) {
    if (errno != EPERM) return Fail(errno);
    if (::fchown(fd, static_cast<uid_t>(-1), original.st_gid) != 0 && errno != EPERM) return Fail(errno);
  }
  if (::fchmod(fd, original.st_mode & 0777) != 0) return Fail(errno);
  return err::Success;
}

// Writing clears the set-user and set-group bits, so they are given back
// once the data is in.
uint32_t FinishOwnership(int fd, const struct stat& original) {
  if ((original.st_mode & 07000) == 0) return err::Success;
  return ::fchmod(fd, original.st_mode & 07777) == 0 ? err::Success : Fail(errno);
}

}  // namespace

PathKind GetPathKind(const char* path) {
  struct stat st;
  if (!path || !*path || ::stat(path, &st) != 0) return PathKind::Missing;
  if (S_ISDIR(st.st_mode)) return PathKind::Folder;
  if (S_ISREG(st.st_mode)) return PathKind::File;
  return PathKind::Other;
}

void SetReplaceHookForTests(ReplaceHook hook, void* context) {
  HookState& h = Hook();
  std::lock_guard<std::mutex> guard(h.lock);
  h.hook = hook;
  h.context = context;
}

namespace {

// What a replacement writes to: the file the path names (a link followed),
// its folder and name, and whether it is an existing plain file (then `st`
// holds what it is).
struct ReplaceTarget {
  std::string path, folder, base;
  bool exists = false;
  bool plain = true;  // false: a device or pipe, written in place
  struct stat st{};
};

// 0, or the error that ends the replacement before anything is written.
uint32_t FindTarget(const char* path, ReplaceTarget& t) {
  if (!path || !*path) return err::PathNotFound;
  t.path = path;
  if (::lstat(path, &t.st) == 0 && S_ISLNK(t.st.st_mode)) {
    // The link stays; the file it names receives the contents. A dangling
    // link is followed by the plain open, which creates its target.
    std::string resolved = CanonicalPath(path);
    if (resolved.empty()) {
      t.plain = false;
      return err::Success;
    }
    t.path = resolved;
  }
  if (::stat(t.path.c_str(), &t.st) == 0) {
    if (S_ISDIR(t.st.st_mode)) return err::AccessDenied;
    if (!S_ISREG(t.st.st_mode)) t.plain = false;
    t.exists = true;
  }
  const size_t slash = t.path.find_last_of('/');
  t.folder = slash == std::string::npos ? std::string() : t.path.substr(0, slash == 0 ? 1 : slash);
  t.base = slash == std::string::npos ? t.path : t.path.substr(slash + 1);
  return t.base.empty() ? err::PathNotFound : err::Success;
}

// Opens a new hidden file beside the target, with the target's owner and
// mode given before any data; its path in `tempPath`.
uint32_t OpenReplacement(const ReplaceTarget& t, FileHandle& file, std::string& tempPath) {
  // A replacement starts private and receives the original's owner and mode
  // before the data; a new file is made as any new file would be.
  const mode_t createMode = t.exists ? 0600 : 0666;
  int fd = OpenTemporary(t.folder, t.base, tempPath, createMode);
  if (fd < 0 && errno == ENOENT && !t.exists) {
    if (CreateParentFolders(t.path.c_str()) == err::Success) fd = OpenTemporary(t.folder, t.base, tempPath, createMode);
    else errno = ENOENT;
  }
  if (fd < 0) {
    // A folder where no new file may be made is refused even when the file
    // itself is writable: writing in place would leave the document half
    // written after a full disk or a crash. The caller offers Save As.
    int e = errno;
    return e == ENOENT || e == ENOTDIR ? err::PathNotFound : Fail(e);
  }
  file = FileHandle(fd);
  const uint32_t error = t.exists ? TakeOwnership(fd, t.st) : err::Success;
  if (error != err::Success) {
    file.Close();
    ::unlink(tempPath.c_str());
  }
  return error;
}

// Writes the contents to a new hidden file beside the target, with the
// target's owner and mode, flushed and closed; its path in `tempPath`. On
// failure nothing is left.
uint32_t WriteReplacement(const ReplaceTarget& t, const void* data, size_t size, const FILETIME* lastWrite,
                          std::string& tempPath, bool flush = true) {
  FileHandle file;
  uint32_t error = OpenReplacement(t, file, tempPath);
  if (error != err::Success) return error;
  const int fd = file.Get();
  auto abandon = [&](uint32_t error) {
    file.Close();
    ::unlink(tempPath.c_str());
    return error;
  };
  error = WriteAll(file, data, size);
  if (error != err::Success) return abandon(error);
  if (t.exists) {
    error = FinishOwnership(fd, t.st);
    if (error != err::Success) return abandon(error);
  }
  if (lastWrite) {
    error = SetLastWriteTime(file, *lastWrite);
    if (error != err::Success) return abandon(error);
  }
  if (flush && ::fsync(fd) != 0) return abandon(Fail(errno));
  error = file.Close();
  if (error != err::Success) {
    ::unlink(tempPath.c_str());
    return error;
  }
  return err::Success;
}

// The test hook before the last rename; false when it abandons the save.
bool HookAllowsMove(const std::string& from, const std::string& to) {
  HookState& h = Hook();
  ReplaceHook hook;
  void* context;
  {
    std::lock_guard<std::mutex> guard(h.lock);
    hook = h.hook;
    context = h.context;
  }
  return !hook || hook(from.c_str(), to.c_str(), context);
}

// An exclusive advisory lock on a folder while it lives: the program's saves
// through one staging name in that folder take turns. A file system that
// cannot lock leaves the saves as they would be without it.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder)
      : m_fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (m_fd >= 0)
      while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~FolderLock() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int m_fd;
};

}  // namespace

uint32_t ReplaceFileContents(const char* path, const void* data, size_t size, const FILETIME* lastWrite,
                             bool flush) {
  ReplaceTarget t;
  uint32_t error = FindTarget(path, t);
  if (error != err::Success) return error;
  if (!t.plain) return WriteWholeFile(t.path.c_str(), data, size, lastWrite);
  std::string tempPath;
  error = WriteReplacement(t, data, size, lastWrite, tempPath, flush);
  if (error != err::Success) return error;
  if (!HookAllowsMove(tempPath, t.path)) {
    ::unlink(tempPath.c_str());
    return err::Cancelled;
  }
  if (::rename(tempPath.c_str(), t.path.c_str()) != 0) {
    int e = errno;
    ::unlink(tempPath.c_str());
    return Fail(e);
  }
  if (flush) SyncFolder(t.folder);
  return err::Success;
}

uint32_t ReplaceFileContentsVia(const char* path, const char* stagingName, const void* data, size_t size,
                                ReplaceStage* failedAt) {
  ReplaceStage ignored;
  ReplaceStage& stage = failedAt ? *failedAt : ignored;
  stage = ReplaceStage::kNone;
  ReplaceTarget t;
  uint32_t error = FindTarget(path, t);
  // A new file, a file that is not a plain one, or a document that has the
  // staging name itself: replaced as any file.
  const bool staged = error == err::Success && t.exists && t.plain && stagingName && *stagingName &&
                      std::strchr(stagingName, '/') == nullptr && t.base != stagingName;
  if (!staged) {
    error = ReplaceFileContents(path, data, size, nullptr);
    if (error != err::Success) stage = ReplaceStage::kWriting;
    return error;
  }
  const std::string staging = (t.folder.empty() ? std::string() : t.folder + "/") + stagingName;
  FolderLock lock(t.folder);
  // What an earlier save left under the name (its rename failed, or the
  // program ended before it): a complete document, gone now.
  if (::unlink(staging.c_str()) != 0 && errno != ENOENT) {
    stage = ReplaceStage::kRemovingLeftover;
    return Fail(errno);
  }
  // The staging name only ever names a complete file: the contents are
  // written and flushed under a hidden name first.
  std::string tempPath;
  error = WriteReplacement(t, data, size, nullptr, tempPath);
  if (error == err::Success && ::rename(tempPath.c_str(), staging.c_str()) != 0) {
    error = Fail(errno);
    ::unlink(tempPath.c_str());
  }
  if (error != err::Success) {
    stage = ReplaceStage::kWriting;
    return error;
  }
  SyncFolder(t.folder);
  if (!HookAllowsMove(staging, t.path)) {
    ::unlink(staging.c_str());
    stage = ReplaceStage::kWriting;
    return err::Cancelled;
  }
  if (::rename(staging.c_str(), t.path.c_str()) != 0) {
    // The new document stays under the staging name, beside the old one.
    stage = ReplaceStage::kRenaming;
    return Fail(errno);
  }
  SyncFolder(t.folder);
  return err::Success;
}

struct ReplacementFile::State {
  ReplaceTarget target;
  FileHandle file;
  std::string tempPath;  // empty when the target is written in place
};

ReplacementFile::ReplacementFile() = default;
ReplacementFile::~ReplacementFile() { Abandon(); }

uint32_t ReplacementFile::Open(const char* path) {
  Abandon();
  auto state = std::make_unique<State>();
  uint32_t error = FindTarget(path, state->target);
  if (error != err::Success) return error;
  if (!state->target.plain) {
    // A device or pipe takes the bytes as they come.
    const int fd = ::open(state->target.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Fail(errno);
    state->file = FileHandle(fd);
  } else {
    error = OpenReplacement(state->target, state->file, state->tempPath);
    if (error != err::Success) return error;
  }
  m_state = std::move(state);
  return err::Success;
}

uint32_t ReplacementFile::Write(const void* data, size_t size) {
  if (!m_state) return err::InvalidHandle;
  const uint32_t error = WriteAll(m_state->file, data, size);
  if (error != err::Success) Abandon();
  return error;
}

uint32_t ReplacementFile::Commit() {
  if (!m_state) return err::InvalidHandle;
  std::unique_ptr<State> state = std::move(m_state);
  const auto abandon = [&](uint32_t error) {
    state->file.Close();
    if (!state->tempPath.empty()) ::unlink(state->tempPath.c_str());
    return error;
  };
  if (state->tempPath.empty()) return state->file.Close();
  if (state->target.exists) {
    const uint32_t error = FinishOwnership(state->file.Get(), state->target.st);
    if (error != err::Success) return abandon(error);
  }
  if (::fsync(state->file.Get()) != 0) return abandon(Fail(errno));
  const uint32_t error = state->file.Close();
  if (error != err::Success) return abandon(error);
  if (!HookAllowsMove(state->tempPath, state->target.path)) return abandon(err::Cancelled);
  if (::rename(state->tempPath.c_str(), state->target.path.c_str()) != 0) return abandon(Fail(errno));
  SyncFolder(state->target.folder);
  return err::Success;
}

void ReplacementFile::Abandon() noexcept {
  if (!m_state) return;
  m_state->file.Close();
  if (!m_state->tempPath.empty()) ::unlink(m_state->tempPath.c_str());
  m_state.reset();
}

uint32_t CopyFileExclusive(const char* from, const char* to, uint32_t mode) {
  if (!from || !*from || !to || !*to) return err::PathNotFound;
  struct stat st;
  if (::lstat(to, &st) == 0) return err::AlreadyExists;
  FileHandle source;
  uint32_t error = OpenForReading(from, source);
  if (error != err::Success) return error;
  const std::string target(to);
  const size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash == 0 ? 1 : slash);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string tempPath;
  const int fd = OpenTemporary(folder, base, tempPath, 0600);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? err::PathNotFound : Fail(errno);
  FileHandle copy(fd);
  auto abandon = [&](uint32_t failure) {
    copy.Close();
    ::unlink(tempPath.c_str());
    return failure;
  };
  static constexpr size_t kPiece = 1 << 16;
  std::unique_ptr<char[]> buffer(new char[kPiece]);
  for (uint64_t offset = 0;;) {
    size_t got = 0;
    error = ReadAt(source, offset, buffer.get(), kPiece, got);
    if (error != err::Success) return abandon(error);
    if (got == 0) break;
    error = WriteAll(copy, buffer.get(), got);
    if (error != err::Success) return abandon(error);
    offset += got;
  }
  if (::fchmod(fd, static_cast<mode_t>(mode & 0777)) != 0 || ::fsync(fd) != 0) return abandon(Fail(errno));
  error = copy.Close();
  if (error != err::Success) {
    ::unlink(tempPath.c_str());
    return error;
  }
  // A hard link appears only when the name is free, in one step.
  const int linked = ::link(tempPath.c_str(), to);
  const int e = errno;
  ::unlink(tempPath.c_str());
  if (linked != 0) return e == EEXIST ? err::AlreadyExists : Fail(e);
  SyncFolder(folder);
  return err::Success;
}

int RemoveInterruptedReplacements(const char* path, int64_t olderThanNs) {
  if (!path || !*path) return 0;
  const std::string target(path);
  const size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash == 0 ? 1 : slash);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // The names TemporaryName gives for this target: "." base ".zq-" and 12
  // hexadecimal digits.
  if (base.size() > 200) return 0;  // those names do not say whose they are
  const std::string prefix = "." + base + ".zq-";
  int removed = 0;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() != prefix.size() + 12 || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (name.find_first_not_of("0123456789abcdef", prefix.size()) != std::string::npos) continue;
    const std::string full = folder + "/" + name;
    struct stat st;
    if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (NanosecondsFromTimespec(st.st_mtim) >= olderThanNs) continue;
    if (::unlink(full.c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

FileIdentity GetFileIdentity(const char* path) {
  FileIdentity id;
  struct stat st;
  if (!path || ::stat(path, &st) != 0) return id;
  id.exists = true;
  id.device = static_cast<uint64_t>(st.st_dev);
  id.inode = static_cast<uint64_t>(st.st_ino);
  id.size = static_cast<uint64_t>(st.st_size);
  id.modifiedNs = NanosecondsFromTimespec(st.st_mtim);
  id.changedNs = NanosecondsFromTimespec(st.st_ctim);
  return id;
}

uint32_t SetFileTimes(const char* path, const FILETIME* lastAccess, const FILETIME* lastWrite) {
  if (!path || !*path) return err::FileNotFound;
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1] = times[0];
  if (lastAccess) times[0] = TimespecFromFileTime(*lastAccess);
  if (lastWrite) times[1] = TimespecFromFileTime(*lastWrite);
  if (::utimensat(AT_FDCWD, path, times, 0) != 0) return Fail(errno);
  return err::Success;
}

uint32_t FileLock::Lock(const char* lockFilePath) {
  Unlock();
  if (!lockFilePath || !*lockFilePath) return err::PathNotFound;
  int fd = ::open(lockFilePath, O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return Fail(errno);
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    int e = errno;
    ::close(fd);
    return Fail(e);
  }
  m_fd = fd;
  return err::Success;
}

void FileLock::Unlock() noexcept {
  if (m_fd < 0) return;
  ::flock(m_fd, LOCK_UN);
  ::close(m_fd);
  m_fd = -1;
}

uint32_t RenameFile(const char* from, const char* to) {
  if (!from || !to || !*from || !*to) return err::PathNotFound;
  return ::rename(from, to) == 0 ? err::Success : Fail(errno);
}

std::string CanonicalPath(const char* path) {
  if (!path || !*path) return std::string();
  char* resolved = ::realpath(path, nullptr);
  if (!resolved) return std::string();
  std::string out(resolved);
  ::free(resolved);
  return out;
}

}  // namespace fileio
