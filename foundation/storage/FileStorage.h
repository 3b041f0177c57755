#pragma once
// CFileStorage: one interface over a set of named files kept in memory (the
// entries of a ZIP package: the document's own package, a package being
// read), in a local folder, on an FTP server or on the program's web
// service. Each file is an entry that remembers its name, size, time stamps
// and the MD5 of its data, so that unchanged files are not written again.
// Report publishing (the cache file, the publishing of skins and pictures,
// the end of publishing) extends this class from the report code.
//
// Entry names are paths inside the storage: '/' and '\\' both separate
// folders. Names compare without regard to ASCII case, and a name holding a
// character above 127 is compared by its locale lower-case form; lookup and
// insertion fold the same way. A path that would leave the storage's root
// ("..", an absolute path, a drive letter, a NUL) is refused with 161.
//
// The FTP and web-service kinds need the online subsystem's transfers: until
// it installs them, their connections fail through the online seam and their
// file operations give 50 (not supported), logged as not available.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/containers/HashTable.h"
#include "foundation/text/TextBuffer.h"
#include "platform/WinTypes.h"

class CFileStorage;
class DirectoryListing;
class ErrorInfo;
class LogControl;

// Storage kinds (the mode word).
enum : uint32_t {
  kStorageNone = 0,
  kStorageMemory = 1,      // a package: nothing is read or written outside
  kStorageFolder = 2,      // a local or network folder
  kStorageFtp = 4,         // an FTP server
  kStorageWebService = 8,  // the program's web service
};

// Options (the low byte is the path separator).
enum : uint32_t {
  kStorageSeparatorMask = 0xFF,
  kStorageRefuseOverwrite = 0x10000,  // an existing entry gives 183
  kStorageTargetSpelling = 0x20000,   // the target keeps names as last written (case included)
  kStorageSkipPrefix = 0x80000,       // names begin with a prefix to skip
};

// Entry flags.
enum : uint32_t {
  kEntryNoReplace = 0x1,      // exists already and may not be replaced
  kEntryChanged = 0x2,        // written since it was listed
  kEntryUsed = 0x4,           // read through GetEntryData; excluded from publishing
  kEntryFolder = 0x10,        // a folder (its tree in `folder`); not loadable
  kEntryNotLoadable = 0x100,  // listed, but its data cannot be loaded
  kEntryListPending = 0x1000, // a folder whose listing is still to be read
};

// PutFile flags.
enum : uint32_t {
  kPutForce = 0x100,        // written even when the MD5 is unchanged
  kPutForceKeepMd5 = 0x200, // the same
  kPutKeepInMemory = 0x400, // the data is kept in the entry, not written out
};

// One file or folder of a storage. Entries live in their tree's arena and
// die with the tree; the pointers stay valid while the entry is listed.
struct StorageEntry : HashEntry {
  const char16_t* name = nullptr;  // as spelled (UTF-16, terminated)
  const char16_t* key = nullptr;   // lookup form: the name, or its lower-case form when not ASCII
  uint32_t flags = 0;
  int64_t size = 0;
  FILETIME creationTime;
  FILETIME lastWriteTime;
  uint8_t md5[16] = {};  // all zero: unknown
  TextBuffer data;       // kept data, followed by two zero bytes
  DirectoryListing* folder = nullptr;  // a folder's own tree
  DirectoryListing* owner = nullptr;   // the tree that lists this entry
  CFileStorage* storage = nullptr;
  StorageEntry* parent = nullptr;      // the folder entry above, null at the root

  bool IsFolder() const noexcept { return (flags & kEntryFolder) != 0; }
  bool HasMd5() const noexcept;
  // The entry's path from the storage's root, folders joined by `separator`.
  std::u16string GetPath(char16_t separator = u'/') const;
};

// The entries of one folder of a storage: a hash table keyed by the entries'
// lookup form (UTF-16, ASCII letters case-blind).
class DirectoryListing {
 public:
  DirectoryListing(CFileStorage* storage, StorageEntry* parent) noexcept;
  ~DirectoryListing();
  DirectoryListing(const DirectoryListing&) = delete;
  DirectoryListing& operator=(const DirectoryListing&) = delete;

  // The entry of that name (one path segment of `length` units), or null.
  StorageEntry* Find(const char16_t* name, int32_t length) const;
  StorageEntry* Find(const char16_t* name) const;
  // A zeroed entry of that name, linked to its storage and parent and
  // listed; the name is copied. Does not look for an existing one.
  StorageEntry* NewEntry(const char16_t* name, int32_t length);
  StorageEntry* NewEntryUtf8(const char* name);
  // Gives the entry a name of the same lookup form (another spelling).
  void Rename(StorageEntry* entry, const char16_t* name);
  // Makes an entry a folder with an empty tree of its own.
  DirectoryListing* MakeFolder(StorageEntry* entry);
  // Drops every entry (their data and trees freed).
  void Clear() noexcept;

  int32_t GetCount() const noexcept { return m_table.GetCount(); }
  StorageEntry* GetParent() const noexcept { return m_parent; }
  CFileStorage* GetStorage() const noexcept { return m_storage; }
  // The entries in the table's stable order (bucket by bucket).
  template <class F>
  void ForEach(F&& f) const {
    m_table.ForEachEntry([&](HashEntry* e) { f(static_cast<StorageEntry*>(e)); });
  }
  // The entries sorted by name (ASCII letters case-blind, then exactly).
  std::vector<StorageEntry*> SortedEntries() const;

  // The lookup form of a name: the name itself when every unit is ASCII,
  // else its locale lower-case form.
  static std::u16string KeyOf(const char16_t* name, int32_t length);

 private:
  void DestroyEntries() noexcept;

  CHashTable m_table;
  CFileStorage* m_storage;
  StorageEntry* m_parent;
};

// The file at the top of each published folder that remembers the MD5 and
// time of every file written there, so that a later publication skips what
// did not change.
inline constexpr char16_t kPublishCacheName[] = u"ZarquelCache.xml";

// Decides, while a folder is listed, whether a file or folder is taken.
using StorageListingFilter = bool (*)(const char16_t* name, bool isFolder, void* user);

// The transfers of the FTP and web-service kinds, which the online
// subsystem provides over its connections (the storage's internet handle).
// Paths are entry paths from the storage's root, joined with '/'. Every
// call gives 0 or an error of the program's model.
class IStorageTransfers {
 public:
  virtual ~IStorageTransfers() = default;
  // Fills the tree with the entries of a remote folder (files with their
  // sizes and times, folders flagged kEntryFolder | kEntryListPending); the
  // number listed, or -1 with *error.
  virtual int32_t ReadListing(CFileStorage& storage, DirectoryListing& tree, const std::u16string& folderPath,
                              uint32_t* error) = 0;
  virtual uint32_t ReadFile(CFileStorage& storage, const StorageEntry& entry, TextBuffer& out) = 0;
  // Writes the data with the entry's time stamps.
  virtual uint32_t WriteFile(CFileStorage& storage, const StorageEntry& entry, const void* data, size_t size) = 0;
  virtual uint32_t CreateFolder(CFileStorage& storage, const std::u16string& folderPath) = 0;
  virtual uint32_t DeleteFile(CFileStorage& storage, const std::u16string& path) = 0;
};

// Installs the transfers (null removes them); returns the previous ones.
// Without them the remote kinds report that they are not available (50).
IStorageTransfers* SetStorageTransfers(IStorageTransfers* transfers);
IStorageTransfers* GetStorageTransfers();

class CFileStorage {
 public:
  CFileStorage();
  ~CFileStorage();
  CFileStorage(const CFileStorage&) = delete;
  CFileStorage& operator=(const CFileStorage&) = delete;

  // --- kind and target
  uint32_t GetMode() const noexcept { return m_mode; }
  uint32_t GetOptions() const noexcept { return m_options; }
  void SetOptions(uint32_t options) noexcept { m_options = options; }
  char16_t GetSeparator() const noexcept { return static_cast<char16_t>(m_options & kStorageSeparatorMask); }
  const std::u16string& GetRoot() const noexcept { return m_root; }
  const std::u16string& GetServer() const noexcept { return m_server; }
  const FILETIME& GetDefaultTime() const noexcept { return m_defaultTime; }
  // The FTP session or HTTP connection opened by Connect or publishing.
  uintptr_t GetInternetHandle() const noexcept { return m_internet; }
  // The log that connection and publishing errors go to (null: the Message Log).
  void SetLog(LogControl* log) noexcept { m_log = log; }
  LogControl* GetLog() const noexcept { return m_log; }
  void SetListingFilter(StorageListingFilter filter, void* user) noexcept {
    m_filter = filter;
    m_filterUser = user;
  }

  // Mode 1 with an empty tree: the entries of a package.
  void SetMemoryMode();
  // Mode 1, the tree filled from a package image (ZipPackage::ReadAll); 1
  // when the image was read whole, 0 otherwise.
  int LoadListing(const TextBuffer& packageImage);

  // Separator '/' and option 0x20000; mode 4 opens an FTP session, mode 8
  // logs in to the web service. Failures are logged; 0 or the error with
  // bit 0x8000000.
  uint32_t Connect(uint32_t mode, const char16_t* server, const char* user, const char* password, int32_t port,
                   uint32_t option = 0);
  // Sets the publishing root and lists what is there: a folder is made
  // level by level when missing (a root of two characters or fewer, a drive
  // letter or a UNC share gives 161); FTP and the web service set their
  // root as their servers name it. 0 or the error, also logged.
  uint32_t PublishReportBegin(const char16_t* root, const char* title, const char* name, const char* skinName,
                              const char* skinVersion);
  // Root = path with a trailing separator, mode 2 unless a server is
  // connected; the tree refilled. Folders are native paths: a folder storage
  // separates with '/' ('\\' in the path given is taken as '/').
  uint32_t SetFolder(const char16_t* path);
  // When a root or server is set: the default time stamp renewed and the
  // tree refilled; 1, else 0.
  int Refresh();

  // Names given to the storage begin with a prefix of the name's length,
  // which is skipped (option 0x80000).
  void SetNamePrefix(const char16_t* name, const void* owner);
  void ClearNamePrefix() noexcept;

  // --- entries
  DirectoryListing& Root() noexcept { return m_tree; }
  StorageEntry* FindEntry(const char16_t* path);
  StorageEntry* FindEntryUtf8(const char* path);
  // A folder's own tree (the root's for an empty path), or null.
  DirectoryListing* FindFolder(const char16_t* path);
  // The entry's data, loaded on demand and marked used (flag 4); null with
  // *error 2 for a missing entry, or the loading's error.
  TextBuffer* GetEntryData(const char16_t* path, uint32_t* error = nullptr);
  TextBuffer* GetEntryDataUtf8(const char* path, uint32_t* error = nullptr);
  // The entry's last-write time, or null.
  const FILETIME* GetEntryTime(const char16_t* path);
  // Finds or creates the entry at a path, creating missing folders on the
  // way (on disk for a folder storage). Null with *error 183 when the entry
  // exists and may not be replaced, 161 for a path that leaves the root or
  // cannot be made, 5 for another failure; else *error 0.
  StorageEntry* CreateEntry(const char16_t* path, uint32_t* error = nullptr);
  StorageEntry* CreateEntryUtf8(const char* path, uint32_t* error = nullptr);
  // A folder entry at a path (created like CreateEntry's folders).
  StorageEntry* CreateFolderEntry(const char16_t* path, uint32_t* error = nullptr);
  // The full address of a path: "ftp://server/root/path" or
  // "http://server/root/path" for the remote kinds, root + path otherwise,
  // with the path's separators made the storage's own.
  void MakeFullPath(TextBuffer& destination, const char16_t* path) const;
  std::u16string MakeFullPath(const char16_t* path) const;

  // Writes data under a path (see the .cpp): 0, or the error. Unless flags
  // 0x100 or 0x200 are given, data whose MD5 equals the entry's is not
  // written again (counted in GetUnchangedCount). With 0x400 the data is
  // kept in the entry; otherwise it goes to the target.
  uint32_t PutFile(const char16_t* path, const void* data, size_t size, uint32_t flags,
                   const FILETIME* time = nullptr);
  uint32_t PutFileUtf8(const char* path, const void* data, size_t size, uint32_t flags,
                       const FILETIME* time = nullptr);
  // The entry's data: flags 0x10 or 0x100 give error 2; data already held is
  // returned; a memory storage returns the entry's buffer as it is; a folder
  // storage reads the file, which must still have the listed size (else 2).
  // Into `buffer` when given, else into the entry's own buffer.
  TextBuffer* LoadEntryData(StorageEntry* entry, uint32_t* error, TextBuffer* buffer = nullptr);

  // Files written and files skipped as unchanged since the storage was made.
  int32_t GetWrittenCount() const noexcept { return m_written; }
  int32_t GetUnchangedCount() const noexcept { return m_unchanged; }
  int32_t GetSavePeriod() const noexcept { return m_savePeriod; }
  // Whether a folder storage waits for the disk after each file (the
  // default). Files the program can write again, such as a report's pages,
  // need not: two waits per file made a large report wait on the disk.
  void SetFlushWrites(bool flush) noexcept { m_flushWrites = flush; }
  bool GetFlushWrites() const noexcept { return m_flushWrites; }

  // The native path of an entry path under a folder storage's root.
  std::string NativePathOf(const char16_t* path) const;

  // Reads every listing still pending under the root (folders listed but
  // never entered), so that the tree holds everything there is, as packaging
  // needs. 0, or the first listing's error (the others are still read).
  uint32_t ReadPendingListings();

  // Lists a folder of the target into a tree (a folder storage reads the
  // file system; the remote kinds ask the installed transfers), then takes
  // the MD5s its cache still vouches for (ReadCache). The number of entries,
  // or -1 (the error in *error).
  int32_t ReadListing(DirectoryListing& tree, const std::u16string& folderPath, uint32_t* error = nullptr);

  // --- the publishing cache ("ZarquelCache.xml")
  // The cache text of one folder: every file entry with an MD5, sorted by
  // name, with its last-write time as TS.
  static std::string FormatCache(const DirectoryListing& tree);
  // Gives the folder's entries the MD5 of their cache row when the row's TS
  // equals the entry's listed last-write time. A cache that cannot be parsed
  // is logged as a warning naming `where` and gives nothing (every file is
  // written again); false then.
  bool ApplyCache(DirectoryListing& tree, const char* text, size_t length, const std::u16string& where);
  // Reads the folder's cache: the entry "ZarquelCache.xml" of a folder or
  // web-service target, the copy kept in the local cache folder for FTP.
  void ReadCache(DirectoryListing& tree, const std::u16string& folderPath);
  // Writes the cache of every folder whose entries changed since it was
  // listed: to the target for a folder or the web service (forced, flags
  // 258), to the local copy for FTP after listing the folder again, so
  // that the copy holds the times the server gives. 0 or the first error.
  uint32_t SaveCache();
  // Where FTP targets keep their cache copies (default: the user's cache
  // folder, "$XDG_CACHE_HOME/zarquel/publishing").
  void SetLocalCacheFolder(std::string folder) { m_localCacheFolder = std::move(folder); }
  std::string GetLocalCacheFolder() const;
  // The local copy of an FTP folder's cache: one file per server, user and
  // folder.
  std::string LocalCachePath(const std::u16string& folderPath) const;
  const std::string& GetUser() const noexcept { return m_user; }

 private:
  friend class DirectoryListing;
  // Splits a path into segments, after the prefix; false for a path that
  // leaves the root.
  bool SplitPath(const char16_t* path, std::vector<std::u16string_view>& segments, bool forWriting) const;
  DirectoryListing* EnterFolder(StorageEntry* entry);
  StorageEntry* CreateAt(const char16_t* path, bool folder, uint32_t* error);
  uint32_t WriteToTarget(StorageEntry* entry, const void* data, size_t size);
  void LogError(const char* format, const std::u16string& a, const std::u16string& b = std::u16string());
  // The installed transfers; null (and "not available" logged) without them.
  IStorageTransfers* Transfers(const std::u16string& path);
  void CountDown();

  uint32_t m_mode = kStorageNone;
  std::u16string m_root;
  std::u16string m_server;
  int32_t m_prefixLength = 0;
  const void* m_prefixOwner = nullptr;
  DirectoryListing m_tree;
  FILETIME m_defaultTime;
  uint32_t m_options = '\\';
  int32_t m_savePeriod = 1000;
  bool m_flushWrites = true;
  int32_t m_saveCountdown = 1000;
  uintptr_t m_internet = 0;  // FTP or HTTP connection of the online seam
  LogControl* m_log = nullptr;
  StorageListingFilter m_filter = nullptr;
  void* m_filterUser = nullptr;
  int32_t m_written = 0;
  int32_t m_unchanged = 0;
  std::string m_user;
  std::string m_localCacheFolder;
  bool m_savingCache = false;
  bool m_skipCacheRead = false;
};

// The current time as a FILETIME (UTC): the storage's default time stamp.
FILETIME FileTimeNow();
