#pragma once
// Writing a file so that a crash never leaves it half written: the bytes go
// to a temporary file in the same folder, are flushed to the disk, and the
// temporary file is renamed over the target (one atomic step on POSIX file
// systems). Also the small file-system queries the program's file and
// settings code needs: what a path names, its identity for change detection,
// file times, and an advisory lock between processes. Paths are native UTF-8
// paths; failures are errors of the program's model (platform/Errors.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/WinTypes.h"

namespace fileio {

enum class PathKind { Missing, File, Folder, Other };

// What the path names, symbolic links followed. A path that cannot be
// examined (a missing folder above it, no permission) reads as Missing.
PathKind GetPathKind(const char* path);

// Replaces the contents of a file as one step: after a crash the file holds
// either its old or its new contents. A missing folder of the path is
// created and the temporary file tried once more. An existing file keeps its
// permission bits (and, where allowed, its owner); a symbolic link keeps
// pointing at the file it names, which receives the new contents. The
// temporary file is private (0600) until it has the original's owner (or at
// least its group) and mode, which it gets before any data. With
// `lastWrite` the modification time is set. Targets that are not plain files
// (devices, pipes) are written in place. A folder where no new file may be
// created gives AccessDenied (5) even when the file itself is writable:
// writing in place would lose the document to a full disk or a crash, so the
// caller offers to save elsewhere. A folder as target gives AccessDenied (5);
// a path whose folder cannot be created gives PathNotFound (3). Without
// `flush` nothing waits for the disk: a crash can still lose the new
// contents (never leave them half written over the old ones), which suits
// files the program can write again, such as report pages.
uint32_t ReplaceFileContents(const char* path, const void* data, size_t size, const FILETIME* lastWrite = nullptr,
                             bool flush = true);

// As ReplaceFileContents, for a plain file that exists, through a file named
// `stagingName` in the target's folder: the new contents are written and
// flushed (under a hidden name, so that the staging name only ever names a
// complete file), given that name, and the staging file then replaces the
// target. A file of that name left by an earlier save is removed first. The
// program's saves through one folder take turns (an advisory lock on the
// folder), so that two never share the name. When the last rename fails,
// the new contents stay under the staging name beside the unchanged target.
// A new file, one that is not a plain file, or a target that has the
// staging name is replaced as ReplaceFileContents does. `failedAt` (may be
// null) says where a failure happened.
enum class ReplaceStage { kNone, kRemovingLeftover, kWriting, kRenaming };
uint32_t ReplaceFileContentsVia(const char* path, const char* stagingName, const void* data, size_t size,
                                ReplaceStage* failedAt);

// A file written piece by piece that replaces the target only when it is
// complete: the pieces go to a temporary file beside it (the target's owner
// and mode, as ReplaceFileContents gives them), which Commit flushes and
// renames over the target. Until then the target is untouched; a failed
// write, a failed commit, Abandon or the destructor remove the temporary
// file. A target that is not a plain file (a device, a pipe) is written in
// place. The test hook runs before the rename, as for ReplaceFileContents.
class ReplacementFile {
 public:
  ReplacementFile();
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Errors as ReplaceFileContents gives them.
  uint32_t Open(const char* path);
  // A failure abandons the file; later writes answer InvalidHandle (6).
  uint32_t Write(const void* data, size_t size);
  uint32_t Commit();
  void Abandon() noexcept;
  bool IsOpen() const noexcept { return m_state != nullptr; }

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

// For tests: called after the temporary file is complete and flushed, just
// before the rename. Returning false abandons the save (the temporary file is
// removed and Cancelled (1223) returned), as a crash at that moment would,
// except that the temporary file is cleaned up. Null removes the hook.
using ReplaceHook = bool (*)(const char* temporaryPath, const char* targetPath, void* context);
void SetReplaceHookForTests(ReplaceHook hook, void* context);

// The identity of a file's current contents as far as the file system tells:
// a rename over the file or any write changes it.
struct FileIdentity {
  bool exists = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modifiedNs = 0;
  int64_t changedNs = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
FileIdentity GetFileIdentity(const char* path);

// Sets the last-write time (and the access time when given) of a file.
uint32_t SetFileTimes(const char* path, const FILETIME* lastAccess, const FILETIME* lastWrite);

// An exclusive advisory lock held on a lock file (created when missing) for
// as long as the object lives; processes that take the same lock wait for
// each other. Threads of one process must not share a lock file through two
// objects at once (each would open its own description and block itself).
class FileLock {
 public:
  FileLock() noexcept = default;
  ~FileLock() { Unlock(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Waits for the lock; 0 or the error of the open or the lock.
  uint32_t Lock(const char* lockFilePath);
  void Unlock() noexcept;
  bool IsLocked() const noexcept { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

// Copies a file to a new name in the same way a replacement is written
// (complete and flushed before it appears), but never over an existing
// file: AlreadyExists (183) when `to` exists. The copy gets `mode` (a
// backup marked read-only: 0444).
uint32_t CopyFileExclusive(const char* from, const char* to, uint32_t mode);

// Removes what interrupted replacements of the target left in its folder
// (a crash or a kill between writing and renaming), when last written
// before `olderThanNs` (nanoseconds since 1970): a replacement of the same
// target that another process is writing now is left alone. Returns how
// many were removed.
int RemoveInterruptedReplacements(const char* path, int64_t olderThanNs);

// Moves a file to a new name in the same file system (an existing target is
// replaced). 0 or the error.
uint32_t RenameFile(const char* from, const char* to);

// The canonical absolute form of an existing path (links resolved); empty
// when it cannot be resolved.
std::string CanonicalPath(const char* path);

}  // namespace fileio
