/*
 * Wraps the POSIX file calls so that each failure leaves as a code of the error model, converted
 * where it happens. Descriptors are held by a FileHandle, so an early return closes them without
 * extra code. The whole-file write is composed from the smaller steps: open, create folders if
 * needed, write all bytes, set the time, close. Time conversions go through signed 64-bit
 * arithmetic and clamp at the ends of the range.
 */
#include "platform/FileIO.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/Errors.h"

namespace fileio {

namespace {

uint32_t Fail(int e) { return err::ErrorFromErrno(e); }

}  // namespace

// The old descriptor is closed first and its close error is dropped. Without the self check,
// moving a handle onto itself would close the file it should keep.
FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    Close();
    m_fd = other.Release();
  }
  return *this;
}

uint32_t FileHandle::Close() noexcept {
  if (m_fd < 0) return err::Success;
  // Clearing the member before the close makes a second Close, or the destructor, do nothing;
  // otherwise it could close an unrelated file that has since been given the same number.
  int fd = Release();
  // Linux releases the descriptor even when close reports an error, so it is
  // never retried.
  return ::close(fd) == 0 ? err::Success : Fail(errno);
}

// `out` is closed at the start and filled only at the end, so after an error it holds nothing.
uint32_t OpenForReading(const char* path, FileHandle& out) {
  out.Close();
  if (!path || !*path) return err::FileNotFound;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return Fail(errno);
  FileHandle file(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) return Fail(errno);
  // A read-only open of a folder succeeds on POSIX, so the refusal has to be made here.
  if (S_ISDIR(st.st_mode)) return err::AccessDenied;
  // Non-blocking mode only kept the open of a pipe from waiting for a writer.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (S_ISREG(st.st_mode)) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  out = std::move(file);
  return err::Success;
}

uint32_t GetFileSize(const FileHandle& file, uint64_t& size) {
  size = 0;
  struct stat st;
  if (::fstat(file.Get(), &st) != 0) return Fail(errno);
  size = static_cast<uint64_t>(st.st_size);
  return err::Success;
}

// Success does not mean the buffer is full: asking for 100 bytes at offset 50 of a 120-byte file
// reads 70, then 0, and returns Success with `got` 70. pread leaves the file position alone but
// needs a seekable file, so a pipe fails.
uint32_t ReadAt(const FileHandle& file, uint64_t offset, void* dst, size_t size, size_t& got) {
  got = 0;
  auto* out = static_cast<char*>(dst);
  while (got < size) {
    ssize_t n = ::pread(file.Get(), out + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return err::Success;
}

void MappedFile::Unmap() noexcept {
  if (m_data) ::munmap(const_cast<uint8_t*>(m_data), m_size);
  m_data = nullptr;
  m_size = 0;
}

// The mapping stays valid after the file handle is closed.
uint32_t MapReadOnly(const FileHandle& file, size_t size, MappedFile& out) {
  out.Unmap();
  if (size == 0) return err::InvalidParameter;
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.Get(), 0);
  if (p == MAP_FAILED) return Fail(errno);
  ::madvise(p, size, MADV_SEQUENTIAL);
  out.m_data = static_cast<const uint8_t*>(p);
  out.m_size = size;
  return err::Success;
}

// For "a//b/" the trailing slash is dropped, "a" is made, "a/" is skipped and "a//b" is made. The
// scan starts at 1, so the root is never created. Levels made before a failure remain.
uint32_t CreateFolders(const char* path) {
  if (!path || !*path) return err::PathNotFound;
  std::string p(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  // Each level in turn: an existing level is fine when it is a folder.
  for (size_t pos = 1; pos <= p.size(); ++pos) {
    if (pos < p.size() && p[pos] != '/') continue;
    std::string level = p.substr(0, pos);
    if (level.back() == '/') continue;  // a doubled separator
    // Trying mkdir before looking means a folder made by another process in the meantime simply
    // counts as existing.
    if (::mkdir(level.c_str(), 0777) == 0) continue;
    int e = errno;
    if (e != EEXIST) return e == ENOENT ? err::PathNotFound : Fail(e);
    struct stat st;
    // EEXIST is also given for a plain file, so the kind is checked; stat follows links, so a link
    // to a folder passes.
    if (::stat(level.c_str(), &st) != 0) return Fail(errno);
    if (!S_ISDIR(st.st_mode)) return err::PathNotFound;
  }
  return err::Success;
}

uint32_t CreateParentFolders(const char* path) {
  if (!path) return err::PathNotFound;
  std::string p(path);
  size_t slash = p.find_last_of('/');
  // A bare name, or a file directly under the root, has no folder to create.
  if (slash == std::string::npos || slash == 0) return err::Success;
  return CreateFolders(p.substr(0, slash).c_str());
}

// The old contents are gone once the open succeeds, and a failed write leaves a partial file.
// ReplaceFileContents keeps a plain file's old contents until the new ones are complete.
uint32_t WriteWholeFile(const char* path, const void* data, size_t size, const FILETIME* lastWrite) {
  if (!path || !*path) return err::PathNotFound;
  const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY;
  int fd = ::open(path, flags, 0666);
  // Creating folders may change errno, so it is set back to ENOENT when that fails, and the check
  // below then reports a missing path.
  if (fd < 0 && errno == ENOENT) {
    if (CreateParentFolders(path) == err::Success) fd = ::open(path, flags, 0666);
    else errno = ENOENT;
  }
  if (fd < 0) {
    int e = errno;
    // Creating a file, a missing name means a missing folder.
    return e == ENOENT || e == ENOTDIR ? err::PathNotFound : Fail(e);
  }
  FileHandle file(fd);
  uint32_t error = WriteAll(file, data, size);
  // Set last, because each write would move the modification time again.
  if (error == err::Success && lastWrite) error = SetLastWriteTime(file, *lastWrite);
  if (error != err::Success) return error;
  // Closed explicitly because the destructor would discard the error.
  return file.Close();
}

// Writes at the current position; if 6 of 10 bytes are taken, the next call offers the last 4.
// Size 0 succeeds without a call.
uint32_t WriteAll(const FileHandle& file, const void* data, size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(file.Get(), bytes + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    if (n == 0) return err::DiskFull;
    done += static_cast<size_t>(n);
  }
  return err::Success;
}

uint32_t SetLastWriteTime(const FileHandle& file, const FILETIME& lastWrite) {
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1] = TimespecFromFileTime(lastWrite);
  return ::futimens(file.Get(), times) == 0 ? err::Success : Fail(errno);
}

timespec TimespecFromFileTime(const FILETIME& ft) noexcept {
  int64_t ticks = static_cast<int64_t>(FileTimeTicks(ft));
  // Times near the top of the unsigned range would overflow as signed ticks;
  // they are far beyond any file time anyway.
  if (ticks < 0) ticks = INT64_MAX;
  int64_t rel = ticks - kUnixEpochAsFileTime;
  int64_t sec = rel / 10000000;
  int64_t rem = rel % 10000000;
  // Division truncates toward zero, but tv_nsec must not be negative. One tick before 1970 gives 0
  // s and -1, corrected to -1 s and 999999900 ns.
  if (rem < 0) {
    rem += 10000000;
    --sec;
  }
  timespec ts;
  ts.tv_sec = static_cast<time_t>(sec);
  ts.tv_nsec = static_cast<long>(rem * 100);
  return ts;
}

// Drops what is below 100 ns: 250 ns become 2 ticks. Times before 1601 become 0.
FILETIME FileTimeFromTimespec(const timespec& ts) noexcept {
  int64_t ticks = 0;
  if (__builtin_mul_overflow(static_cast<int64_t>(ts.tv_sec), int64_t{10000000}, &ticks) ||
      __builtin_add_overflow(ticks, static_cast<int64_t>(ts.tv_nsec / 100) + kUnixEpochAsFileTime, &ticks))
    ticks = ts.tv_sec < 0 ? 0 : INT64_MAX;
  return FileTimeFromTicks(ticks < 0 ? 0 : static_cast<uint64_t>(ticks));
}

// RemoveInterruptedReplacements compares this value with its age limit; a far-future time that
// wrapped to a negative number would look old and its file would be deleted.
int64_t NanosecondsFromTimespec(const timespec& ts) noexcept {
  int64_t ns = 0;
  if (__builtin_mul_overflow(static_cast<int64_t>(ts.tv_sec), int64_t{1000000000}, &ns) ||
      __builtin_add_overflow(ns, static_cast<int64_t>(ts.tv_nsec), &ns))
    return ts.tv_sec < 0 ? INT64_MIN : INT64_MAX;
  return ns;
}

uint32_t GetLastWriteTime(const char* path, FILETIME& out) {
  out = FILETIME{};
  struct stat st;
  // With a null path stat is not called, so errno would be stale and a fixed code is returned.
  if (!path || ::stat(path, &st) != 0) return path ? Fail(errno) : err::FileNotFound;
  out = FileTimeFromTimespec(st.st_mtim);
  return err::Success;
}

}  // namespace fileio
