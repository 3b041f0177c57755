#pragma once
// The POSIX side of the program's file entry points (attributes, open with a
// Windows-style disposition, move, delete, folder search). Paths are native
// UTF-8 paths. Failures return false / -1 / null and leave errno set.

#include <cstdint>
#include <string>

// The program's attribute bits of a path (0x10 folder, 0x1 read-only, 0x2 a
// hidden dot-name, 0x20 a plain file), or 0xFFFFFFFF when it cannot be read.
uint32_t PosixGetFileAttributes(const char* path);
// Only the read-only bit is kept by the file system: it clears or restores
// the write permission.
bool PosixSetFileAttributes(const char* path, uint32_t attributes);
// access: 0x80000000 read, 0x40000000 write; disposition 1-5 (create new,
// create always, open existing, open always, truncate existing); flags
// 0x08000000 sequential scan. A folder cannot be opened as a file (EISDIR).
int PosixCreateFile(const char* path, uint32_t access, uint32_t disposition, uint32_t flags);
// flags 0x1 replaces an existing target, 0x2 copies across file systems
// (into a temporary file beside the target, flushed and renamed over it, so
// a failed copy leaves the target as it was).
bool PosixMoveFile(const char* from, const char* to, uint32_t flags);
bool PosixDeleteFile(const char* path);
bool PosixCreateDirectory(const char* path);

struct PosixFindEntry {
  std::string name;
  uint32_t attributes = 0;
  uint64_t size = 0;
  int64_t changeTimeNs = 0;  // nanoseconds since 1970 (UTC)
  int64_t accessTimeNs = 0;
  int64_t writeTimeNs = 0;
};
class PosixFind;
// Starts a search of a folder for names matching a pattern with '*' and '?'
// ("*.*" matches every name); gives the first entry. Null when nothing matches
// (errno ENOENT) or the folder cannot be read.
PosixFind* PosixFindFirst(const char* folder, const char* pattern, PosixFindEntry& entry);
bool PosixFindNext(PosixFind* find, PosixFindEntry& entry);
void PosixFindClose(PosixFind* find);
