/*
 * Lists a folder through one open directory stream, and separately reduces mount table text to the
 * distinct mount points of local file systems. The reader's constructor opens the stream, Next
 * steps it forward and the destructor closes it. Facts looks names up relative to that same
 * stream, so listing and facts concern one folder even if its path is renamed meanwhile. Both ways
 * of asking for facts fill the result through one conversion and leave it untouched on failure.
 */
#include "platform/FolderScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

FolderEntry::Kind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return FolderEntry::kFile;
  if (S_ISDIR(mode)) return FolderEntry::kFolder;
  if (S_ISLNK(mode)) return FolderEntry::kLink;
  return FolderEntry::kOther;
}

void FactsOf(const struct stat& st, EntryFacts& out) {
  out.kind = KindOfMode(st.st_mode);
  out.size = static_cast<uint64_t>(st.st_size);
  // The cast comes before the multiplication so that the product is computed in 64 bits: 2 s and 5
  // ns give 2000000005.
  out.writeTimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  out.device = static_cast<uint64_t>(st.st_dev);
  out.inode = static_cast<uint64_t>(st.st_ino);
}

DIR* Dir(void* dir) { return static_cast<DIR*>(dir); }

}  // namespace

bool GetEntryFacts(const char* path, EntryFacts& out) {
  struct stat st {};
  if (!path || lstat(path, &st) != 0) return false;
  FactsOf(st, out);
  return true;
}

namespace {

// A path longer than the system takes is opened one part at a time, each
// relative to the one before, never following a link.
DIR* OpenLongFolder(const std::string& folder) {
  // The walk starts at the root, so a relative path cannot be opened here.
  if (folder.empty() || folder[0] != '/') return nullptr;
  int fd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  size_t start = 1;
  while (fd >= 0 && start < folder.size()) {
    size_t end = folder.find('/', start);
    if (end == std::string::npos) end = folder.size();
    // Repeated slashes give empty parts, which are skipped: "/a//b" opens "a", then "b".
    if (end > start) {
      const std::string part = folder.substr(start, end - start);
      // A link at any part makes this fail; next is then -1, which ends the loop after the parent
      // is closed.
      const int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      close(fd);
      fd = next;
    }
    start = end + 1;
  }
  if (fd < 0) return nullptr;
  DIR* dir = fdopendir(fd);
  // On success the stream owns the descriptor and closedir releases it; only a failure leaves it
  // to be closed here.
  if (!dir) close(fd);
  return dir;
}

}  // namespace

CFolderReader::CFolderReader(const std::string& folder) {
  m_dir = folder.size() < PATH_MAX ? opendir(folder.c_str()) : nullptr;
  // errno is read only when the length test is false, which means opendir has just run and failed.
  if (!m_dir && (folder.size() >= PATH_MAX || errno == ENAMETOOLONG)) m_dir = OpenLongFolder(folder);
}

CFolderReader::~CFolderReader() {
  if (m_dir) closedir(Dir(m_dir));
}

bool CFolderReader::Next(FolderEntry& entry) {
  if (!m_dir) return false;
  while (const dirent* d = readdir(Dir(m_dir))) {
    // Names such as ".a" and "..." pass this test and are returned.
    if (d->d_name[0] == '.' && (d->d_name[1] == 0 || (d->d_name[1] == '.' && d->d_name[2] == 0))) continue;
    entry.name = d->d_name;
    switch (d->d_type) {
      case DT_REG: entry.kind = FolderEntry::kFile; break;
      case DT_DIR: entry.kind = FolderEntry::kFolder; break;
      case DT_LNK: entry.kind = FolderEntry::kLink; break;
      case DT_UNKNOWN: {
        // Some file systems do not tell: ask without following a link.
        EntryFacts facts;
        // An entry removed since it was read has no facts; it is still returned, as kOther.
        entry.kind = Facts(entry.name, facts) ? facts.kind : FolderEntry::kOther;
        break;
      }
      default: entry.kind = FolderEntry::kOther; break;
    }
    return true;
  }
  return false;
}

bool CFolderReader::Facts(const std::string& name, EntryFacts& out) const {
  struct stat st {};
  if (!m_dir || fstatat(dirfd(Dir(m_dir)), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  FactsOf(st, out);
  return true;
}

namespace {

// The mount table writes space, tab, newline and backslash as \ooo.
std::string Unescape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    // "\040" gives 4 << 3 = 32, a space. Decoded output is not scanned again, so "\134040" becomes
    // the text "\040".
    if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) && octal(field[i + 3])) {
      out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
      i += 3;
      continue;
    }
    out += field[i];
  }
  return out;
}

bool IsLocalType(const std::string& type) {
  static const char* const kLeftOut[] = {
      "proc",     "sysfs",    "devtmpfs", "tmpfs",      "cgroup",     "cgroup2",     "devpts",  "mqueue",
      "debugfs",  "tracefs",  "securityfs", "pstore",   "bpf",        "configfs",    "fusectl", "hugetlbfs",
      "autofs",   "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",    "ramfs",       "overlay_proc",
      "nfs",      "nfs4",     "cifs",     "smb3",       "smbfs",      "ncpfs",       "9p",      "afs",
      "ceph",     "glusterfs", "sshfs",   "davfs",      "fuse",       "squashfs",    "selinuxfs", "none"};
  // The prefix catches "fuse.sshfs" and the list plain "fuse"; "fuseblk" matches neither and
  // counts as local.
  if (type.rfind("fuse.", 0) == 0) return false;
  return std::find_if(std::begin(kLeftOut), std::end(kLeftOut), [&](const char* t) { return type == t; }) ==
         std::end(kLeftOut);
}

}  // namespace

std::vector<std::string> ParseLocalMountPoints(std::string_view table) {
  std::vector<std::string> points;
  size_t start = 0;
  while (start < table.size()) {
    size_t end = table.find('\n', start);
    if (end == std::string_view::npos) end = table.size();
    std::istringstream line{std::string(table.substr(start, end - start))};
    start = end + 1;
    std::string device, point, type;
    if (!(line >> device >> point >> type)) continue;
    // Decoding waits until the line is split, as a decoded space would break the mount point in
    // two.
    std::string path = Unescape(point);
    if (path.empty() || path[0] != '/' || !IsLocalType(type)) continue;
    if (std::find(points.begin(), points.end(), path) == points.end()) points.push_back(std::move(path));
  }
  return points;
}

std::vector<std::string> GetLocalMountPoints() {
  std::ifstream in("/proc/self/mounts", std::ios::binary);
  if (!in) return {};
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseLocalMountPoints(table);
}
