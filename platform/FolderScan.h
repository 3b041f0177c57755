#pragma once
// Reading folders without following symbolic links, and the mount points of
// the machine's local file systems.
//
// A folder's entries come as the directory gives them ("." and ".." left
// out) with their kind, taken from the directory entry when it tells and
// from lstat otherwise, so a symbolic link is always a link and never the
// folder or file it points to. The facts of one entry (size, write time,
// device and inode) are read on demand, also without following links.
// Names are bytes as the file system keeps them: nothing assumes UTF-8.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct FolderEntry {
  enum Kind : uint8_t { kOther, kFile, kFolder, kLink };
  std::string name;
  Kind kind = kOther;
};

struct EntryFacts {
  FolderEntry::Kind kind = FolderEntry::kOther;
  uint64_t size = 0;
  int64_t writeTimeNs = 0;  // nanoseconds since 1970 (UTC)
  uint64_t device = 0;
  uint64_t inode = 0;
};

// The facts of a path itself (a link is not followed); false when it
// cannot be read (errno tells why).
bool GetEntryFacts(const char* path, EntryFacts& out);

class CFolderReader {
 public:
  // Opens the folder; IsOpen is false when it cannot be read.
  explicit CFolderReader(const std::string& folder);
  ~CFolderReader();
  CFolderReader(const CFolderReader&) = delete;
  CFolderReader& operator=(const CFolderReader&) = delete;

  bool IsOpen() const noexcept { return m_dir != nullptr; }
  // The next entry; false at the end.
  bool Next(FolderEntry& entry);
  // The facts of an entry of this folder (not following a link).
  bool Facts(const std::string& name, EntryFacts& out) const;

 private:
  void* m_dir = nullptr;  // DIR*
};

// The mount points of the local file systems listed in a mount table (the
// text of /proc/self/mounts: device, mount point with octal escapes, type,
// ...), in their order, each once; pseudo file systems (proc, sysfs,
// devtmpfs, tmpfs, cgroup, devpts and their kin) and network ones (nfs,
// cifs, smb, fuse.*...) are left out.
std::vector<std::string> ParseLocalMountPoints(std::string_view table);
// The same for this machine, read from /proc/self/mounts; empty when it
// cannot be read.
std::vector<std::string> GetLocalMountPoints();
