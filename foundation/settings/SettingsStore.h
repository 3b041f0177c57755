#pragma once
// The program's settings store, in place of the registry: a tree of keys
// holding typed values (text, 32-bit numbers, binary blocks, text lists),
// kept in one XML file and written with the program's XML writer.
//
// A store lives in memory once loaded; changes are written back when a key
// opened for writing is closed, when a settings exchange closes, on Flush,
// and when the store dies. Writing replaces the file in one step (a crash in
// the middle of a save leaves the old file), under a lock file shared with
// other processes of the program; when another process changed the file
// since it was read, its values are taken over first and only the values
// this process changed are written over them. A file that cannot be read is
// moved aside (to "<name>.bad", "<name>.bad1", ...) before the first save, so
// that nothing in it is lost, and LoadError tells what was wrong with it.
//
// Keys and value names are compared without regard to ASCII case, as the
// registry compares them, and keep the spelling they were created with. A
// key handle (HKEY) is the address of a key of a store and stays valid as
// long as the store lives; closing a handle frees nothing.
//
// The process has two stores: the user's, in $ZARQUEL_SETTINGS_DIR or else
// $XDG_CONFIG_HOME/zarquel (~/.config/zarquel), and the machine's, read for
// values an installer leaves for every user, in
// $ZARQUEL_MACHINE_SETTINGS_DIR or else the first folder of $XDG_CONFIG_DIRS
// (/etc/xdg) plus "zarquel". Tests point both at temporary folders
// (SetSettingsFolder) so that they never touch the user's settings. The file
// is "settings.xml" in either folder.
//
// The store is safe to use from several threads; a key's handle may be used
// from any thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileReplace.h"

// Value types, with the registry's numbers.
enum : uint32_t {
  REG_NONE = 0,
  REG_SZ = 1,
  REG_EXPAND_SZ = 2,
  REG_BINARY = 3,
  REG_DWORD = 4,
  REG_MULTI_SZ = 7,
  REG_QWORD = 11,
};

class SettingsStore;
struct SettingsKeyNode;
using HKEY = SettingsKeyNode*;

// The roots of the key paths: the user's store, and the machine's store
// (HKEY_USERS stands for it through its ".DEFAULT" key, as the installer
// leaves its values there).
extern HKEY const HKEY_CURRENT_USER;
extern HKEY const HKEY_LOCAL_MACHINE;
extern HKEY const HKEY_USERS;

// The deepest key path a store accepts (as the registry's 512 levels).
inline constexpr int kMaxSettingsKeyDepth = 512;
// The largest settings file that is read.
inline constexpr uint64_t kMaxSettingsFileSize = 32u << 20;

class SettingsStore {
 public:
  // A store of the file at the path; nothing is read until first used.
  explicit SettingsStore(std::string filePath);
  // Writes what was changed and not yet written.
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  const std::string& FilePath() const { return m_path; }
  // Reads the file now if it has not been read yet.
  void EnsureLoaded();
  // What the read of the file found: 0 (also for a file that does not exist
  // yet), 13 (invalid data: the file is not a settings file, or some of its
  // entries were not understood and were skipped), or the error of the read.
  uint32_t LoadError();
  // Where the unreadable file was moved on the first save; empty otherwise.
  std::string SetAsidePath();

  // Writes the changes to the file; 0 when there was nothing to write or it
  // was written, else the error (the changes stay pending).
  uint32_t Flush();
  bool HasPendingChanges();
  // Holds the writes back (Flush writes nothing) until the outermost batch
  // ends; its end writes them and returns 0 or the error.
  void BeginBatch();
  uint32_t EndBatch();

  // --- keys. Paths use '\\' between key names; empty names are skipped.
  HKEY Root();
  // The key at the path below parent (a key of this store; null for the
  // root); null when it does not exist and create is false, or when the
  // path is too deep.
  HKEY OpenKey(HKEY parent, std::string_view path, bool create);

  // --- values (the key must belong to this store). Name null or empty is the
  // key's default value.
  uint32_t SetValue(HKEY key, const char* name, uint32_t type, const void* data, size_t size);
  // True when the value exists; type and bytes receive it.
  bool GetValue(HKEY key, const char* name, uint32_t* type, std::vector<uint8_t>* bytes);
  // The names of the key's values and sub keys, in the order they were made.
  std::vector<std::string> ValueNames(HKEY key);
  std::vector<std::string> SubKeyNames(HKEY key);

  // The store that holds a key or root (null for null).
  static SettingsStore* Of(HKEY key);
  // For tests: whether the file has been read.
  bool IsLoaded();

 private:
  void LoadLocked();
  uint32_t FlushLocked();
  bool ReadFileInto(SettingsKeyNode& root, uint32_t& error);
  void MergeFromDisk(const SettingsKeyNode& disk);
  std::string SerializeLocked();
  uint32_t SetAsideLocked();

  std::string m_path;
  std::recursive_mutex m_lock;
  std::unique_ptr<SettingsKeyNode> m_root;
  bool m_loaded = false;
  bool m_dirty = false;
  int m_batchDepth = 0;
  uint32_t m_loadError = 0;
  bool m_setAsideDone = false;
  std::string m_setAsidePath;
  fileio::FileIdentity m_identity;
};

// The key at the path below a key of any store or below one of the roots
// (HKEY_USERS takes ".DEFAULT" as the machine's store and has no other
// keys); null when it does not exist and create is false.
HKEY OpenSettingsKey(HKEY parent, std::string_view path, bool create);

// --- the process's stores

// The user's store and the machine's store (created on first use at the
// folders described above).
SettingsStore& UserSettings();
SettingsStore& MachineSettings();
// Points the user's (or the machine's) store at another folder: the current
// store is flushed and a store of "settings.xml" in that folder takes its
// place. Handles into the former store stay valid but keep referring to it.
// The folder is created on the first save.
void SetSettingsFolder(const std::string& folder);
void SetMachineSettingsFolder(const std::string& folder);
std::string GetSettingsFolder();
std::string GetMachineSettingsFolder();
// Flushes both stores; 0 or the first error.
uint32_t FlushSettings();
