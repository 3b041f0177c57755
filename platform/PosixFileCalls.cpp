/*
 * Carries out file operations, described by numeric access, disposition and attribute flags,
 * through POSIX and Linux calls. System failures leave their cause in errno, which is why it is
 * saved around clean-up calls that could change it. A move is tried as a rename first and becomes
 * a copy only between file systems and when the flags allow it. A search starts with
 * PosixFindFirst, continues with PosixFindNext on the same handle and must end with
 * PosixFindClose, which frees it.
 */
#include "platform/PosixFileCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/FileIO.h"

namespace {

// Builds the flags from the mode and the last part of the name: a file a/.b with mode 0444 gives
// 0x20 | 0x1 | 0x2 = 0x23. Bit 0x1 means that nobody has a write bit, not that the current user
// lacks access.
uint32_t AttributesOf(const struct stat& st, const char* name) {
  uint32_t a = 0;
  if (S_ISDIR(st.st_mode)) a |= 0x10;
  else a |= 0x20;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) a |= 0x1;
  const char* base = std::strrchr(name, '/');
  base = base ? base + 1 : name;
  if (base[0] == '.' && std::strcmp(base, ".") != 0 && std::strcmp(base, "..") != 0) a |= 0x2;
  return a;
}

// Moves the bytes of `from` to `to` across file systems the way a rename
// would: the copy goes to a temporary file beside the target, reaches the
// disk and is renamed over it, so a full disk or a crash leaves the old
// target (or no target) and never a half-copied one. Without `replace` an
// existing target is never overwritten.
bool CopyFileAcross(const char* from, const char* to, bool replace) {
  int in = open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  if (fstat(in, &st) != 0) {
    int e = errno;
    close(in);
    errno = e;
    return false;
  }
  std::string target(to);
  size_t slash = target.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // The temporary file shares the target's folder so that the final rename stays within one file
  // system. A base name over 200 bytes is left out to keep the name within the usual 255-byte
  // limit; at 200 it comes to 1 + 200 + 10 = 211.
  std::string pattern = folder + "." + (base.size() <= 200 ? base : std::string()) + ".zq-XXXXXX";
  int out = mkostemp(pattern.data(), O_CLOEXEC);
  if (out < 0) {
    int e = errno;
    close(in);
    errno = e;
    return false;
  }
  const char* temporary = pattern.c_str();
  // mkostemp creates the file for its owner alone, so the source's permission bits are set
  // explicitly.
  bool ok = fchmod(out, st.st_mode & 0777) == 0;
  char buf[65536];
  while (ok) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    // A write may take fewer bytes than offered, so the loop goes on from where it stopped.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      done += w;
    }
  }
  // The contents must reach the disk before the rename; otherwise a crash could leave the new name
  // on incomplete data.
  if (ok && fsync(out) != 0) ok = false;
  int e = errno;
  close(in);
  // Closing can still report a late write error, which counts as a failed copy.
  if (close(out) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (ok) {
    if (replace) {
      ok = rename(temporary, to) == 0;
    } else {
      ok = renameat2(AT_FDCWD, temporary, AT_FDCWD, to, RENAME_NOREPLACE) == 0;
      if (!ok && (errno == EINVAL || errno == ENOSYS)) {
        // File systems without the no-replace rename: a hard link fails on
        // an existing name just the same.
        ok = link(temporary, to) == 0;
        // The link leaves the file with two names, so the temporary one is removed.
        if (ok) unlink(temporary);
      }
    }
    if (!ok) e = errno;
  }
  if (!ok) {
    unlink(temporary);
    errno = e;
    return false;
  }
  // The rename itself reaches the disk with its folder.
  int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The target is already in place here, so a failure to sync the folder does not change the
  // result.
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

}  // namespace

// Owns the open directory stream until PosixFindClose. An empty folder stands for the current
// directory.
class PosixFind {
 public:
  DIR* dir = nullptr;
  std::string folder;
  std::string pattern;
};

uint32_t PosixGetFileAttributes(const char* path) {
  struct stat st;
  if (!path || stat(path, &st) != 0) return 0xFFFFFFFF;
  return AttributesOf(st, path);
}

// Only bit 0x1 has an effect. Setting it turns 0664 into 0444; clearing it turns 0444 into 0644
// but leaves a mode alone that already has some write bit. An unchanged mode succeeds without
// calling chmod, which would demand ownership.
bool PosixSetFileAttributes(const char* path, uint32_t attributes) {
  struct stat st;
  if (!path || stat(path, &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  if (attributes & 0x1) {
    mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
  } else if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    mode |= S_IWUSR;
  }
  if (mode == (st.st_mode & 07777)) return true;
  return chmod(path, mode) == 0;
}

int PosixCreateFile(const char* path, uint32_t access, uint32_t disposition, uint32_t flags) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  int o = O_CLOEXEC;
  bool read = access & 0x80000000u, write = access & 0x40000000u;
  o |= (read && write) ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  // 1 creates and fails on an existing file, 2 creates or empties, 3 needs an existing file, 4
  // opens or creates, and 5 empties an existing file.
  switch (disposition) {
    case 1: o |= O_CREAT | O_EXCL; break;
    case 2: o |= O_CREAT | O_TRUNC; break;
    case 3: break;
    case 4: o |= O_CREAT; break;
    case 5: o |= O_TRUNC; break;
    default: errno = EINVAL; return -1;
  }
  if ((o & O_TRUNC) && !write) {
    // Truncating needs write access.
    errno = EACCES;
    return -1;
  }
  int fd = open(path, o, 0666);
  if (fd < 0) return -1;
  // Opening a directory for reading succeeds, so directories have to be turned away here.
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    errno = EISDIR;
    return -1;
  }
  if (flags & 0x08000000u) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return fd;
}

bool PosixMoveFile(const char* from, const char* to, uint32_t flags) {
  if (!from || !to) {
    errno = EINVAL;
    return false;
  }
  bool replace = flags & 0x1;
  if (replace) {
    if (rename(from, to) == 0) return true;
  } else {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    if (errno == EINVAL || errno == ENOSYS) {
      // File systems without the no-replace rename.
      struct stat st;
      if (lstat(to, &st) == 0) {
        errno = EEXIST;
        return false;
      }
      if (rename(from, to) == 0) return true;
    }
  }
  // errno still holds the cause of the last failed rename. Only a move between file systems, with
  // bit 0x2 set, goes on to the copy.
  if (errno != EXDEV || !(flags & 0x2)) return false;
  struct stat st;
  // Spares a long copy that would be refused at the end; CopyFileAcross tests again when it puts
  // the file in place.
  if (!replace && lstat(to, &st) == 0) {
    errno = EEXIST;
    return false;
  }
  if (!CopyFileAcross(from, to, replace)) return false;
  // The source goes only after the copy has its final name. If this fails, the result is false and
  // both files exist.
  return unlink(from) == 0;
}

bool PosixDeleteFile(const char* path) { return path && unlink(path) == 0; }

bool PosixCreateDirectory(const char* path) { return path && mkdir(path, 0777) == 0; }

namespace {

// readdir returns null both at the end and on an error, so errno is cleared first to tell them
// apart; the end is reported as ENOENT. With these fnmatch flags * also matches a leading dot, so
// "." and ".." are returned too.
bool NextMatch(PosixFind* find, PosixFindEntry& entry) {
  for (;;) {
    errno = 0;
    struct dirent* d = readdir(find->dir);
    if (!d) {
      if (errno == 0) errno = ENOENT;
      return false;
    }
    if (fnmatch(find->pattern.c_str(), d->d_name, 0) != 0) continue;
    std::string full = find->folder.empty() ? std::string(d->d_name) : find->folder + "/" + d->d_name;
    struct stat st;
    // A link whose target is gone is described by the link itself; an entry that has vanished
    // meanwhile is skipped.
    if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) continue;
    entry.name = d->d_name;
    entry.attributes = AttributesOf(st, d->d_name);
    entry.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    entry.changeTimeNs = fileio::NanosecondsFromTimespec(st.st_ctim);
    entry.accessTimeNs = fileio::NanosecondsFromTimespec(st.st_atim);
    entry.writeTimeNs = fileio::NanosecondsFromTimespec(st.st_mtim);
    return true;
  }
}

}  // namespace

PosixFind* PosixFindFirst(const char* folder, const char* pattern, PosixFindEntry& entry) {
  std::string dirPath = (folder && *folder) ? folder : ".";
  DIR* dir = opendir(dirPath.c_str());
  if (!dir) return nullptr;
  auto* find = new PosixFind();
  find->dir = dir;
  find->folder = (folder && *folder) ? folder : "";
  // Taken literally, *.* would demand a dot and miss a name such as README, so it is read as
  // "everything".
  find->pattern = (!pattern || !*pattern || std::strcmp(pattern, "*.*") == 0) ? "*" : pattern;
  // Without a first match the handle is freed here and the caller gets null, with nothing to
  // close.
  if (!NextMatch(find, entry)) {
    int e = errno;
    PosixFindClose(find);
    errno = e;
    return nullptr;
  }
  return find;
}

// False at the end does not free the handle; the caller still has to close it.
bool PosixFindNext(PosixFind* find, PosixFindEntry& entry) {
  if (!find) {
    errno = EBADF;
    return false;
  }
  return NextMatch(find, entry);
}

void PosixFindClose(PosixFind* find) {
  if (!find) return;
  closedir(find->dir);
  delete find;
}
