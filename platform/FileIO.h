#pragma once
// POSIX primitives under the program's file functions: opening for reading,
// sizes, whole-file reads and read-only mappings, folder creation and the
// whole-file write. Paths are native (UTF-8) paths; every failure is an error
// of the program's model (platform/Errors.h), never an errno.

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "platform/WinTypes.h"

namespace fileio {

// One open file descriptor, closed when the object dies.
class FileHandle {
 public:
  FileHandle() noexcept = default;
  explicit FileHandle(int fd) noexcept : m_fd(fd) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle(FileHandle&& other) noexcept : m_fd(other.Release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept;

  bool IsOpen() const noexcept { return m_fd >= 0; }
  int Get() const noexcept { return m_fd; }
  int Release() noexcept {
    int fd = m_fd;
    m_fd = -1;
    return fd;
  }
  // The error of the close itself (a network file system may report a lost
  // write only here); 0 when nothing was open.
  uint32_t Close() noexcept;

 private:
  int m_fd = -1;
};

// Opens an existing file for reading, hinting sequential access. A folder is
// refused with AccessDenied (5), as the system the program was designed for
// does; special files never block the open.
uint32_t OpenForReading(const char* path, FileHandle& out);

// The size in bytes of an open file.
uint32_t GetFileSize(const FileHandle& file, uint64_t& size);

// Reads up to `size` bytes from `offset` on, retrying short reads; `got`
// receives the bytes read, which is less than asked only at the end of file.
uint32_t ReadAt(const FileHandle& file, uint64_t offset, void* dst, size_t size, size_t& got);

// A read-only private mapping of the first bytes of a file, unmapped when
// the object dies. Touching pages past a size the file has since lost raises
// SIGBUS, so it suits files the program owns; ReadAt suits the rest.
class MappedFile {
 public:
  MappedFile() noexcept = default;
  ~MappedFile() { Unmap(); }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  const uint8_t* Data() const noexcept { return m_data; }
  size_t Size() const noexcept { return m_size; }
  void Unmap() noexcept;

 private:
  friend uint32_t MapReadOnly(const FileHandle& file, size_t size, MappedFile& out);
  const uint8_t* m_data = nullptr;
  size_t m_size = 0;
};

// Maps `size` bytes of the file (the size must be above 0).
uint32_t MapReadOnly(const FileHandle& file, size_t size, MappedFile& out);

// Creates a folder and every missing folder above it; 0 when it exists.
uint32_t CreateFolders(const char* path);
// Creates the folders above a file path.
uint32_t CreateParentFolders(const char* path);

// Writes a whole file: created anew (an existing one is truncated); when a
// folder of the path is missing, the folders are created and the open tried
// once more. With `lastWrite` the modification time is set after the data is
// written. A path that still cannot be created gives PathNotFound (3).
uint32_t WriteWholeFile(const char* path, const void* data, size_t size, const FILETIME* lastWrite = nullptr);

// Writes every byte to an open file, retrying short writes; a write that
// makes no progress means a full disk (DiskFull).
uint32_t WriteAll(const FileHandle& file, const void* data, size_t size);
// Sets the modification time of an open file; its access time stays.
uint32_t SetLastWriteTime(const FileHandle& file, const FILETIME& lastWrite);

// Conversions between FILETIME (100 ns since 1601) and POSIX time.
timespec TimespecFromFileTime(const FILETIME& ft) noexcept;
FILETIME FileTimeFromTimespec(const timespec& ts) noexcept;
// Nanoseconds since 1970; times beyond what 64 bits hold (the years after
// 2262 and before 1677, which a file system may well store) stop at the
// limits instead of wrapping around.
int64_t NanosecondsFromTimespec(const timespec& ts) noexcept;

// The modification time of a file.
uint32_t GetLastWriteTime(const char* path, FILETIME& out);

}  // namespace fileio
