/*
 * Keeps a tree of named entries for one storage (memory, a folder, an FTP server or a web service)
 * and moves file data between that tree and its target. A path is split into segments and followed
 * through nested listings, and a folder's own listing is read when the folder is first entered.
 * Writes go through PutFile, which creates the entry, compares digests and then keeps the data or
 * sends it to the target; reads go through LoadEntryData. Folder access is done here, while the
 * two remote modes use the registered IStorageTransfers object. The mode and root must be set
 * before entries are used, and reading a listing again discards the entries it held.
 */
#include "foundation/storage/FileStorage.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <new>

#include "foundation/services/ErrorInfo.h"
#include "foundation/services/MD5.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/services/OnlineServices.h"
#include "foundation/storage/FileUtils.h"
#include "foundation/storage/ZipPackage.h"
#include "foundation/text/StringUtils.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "foundation/xml/XmlNode.h"
#include "platform/Errors.h"
#include "platform/PosixFileCalls.h"

namespace {

bool IsZeroTime(const FILETIME& ft) { return FileTimeTicks(ft) == 0; }

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The table finds entries by this key, which can differ from the displayed name when the name
// holds letters outside ASCII; see KeyOf.
const void* EntryKey(const void* entry) { return static_cast<const StorageEntry*>(entry)->key; }

// A's name before B's, ASCII letters case-blind first, then exactly, so that
// the order is total and the same in every run.
bool NameBefore(const StorageEntry* a, const StorageEntry* b) {
  const char16_t* p = a->name;
  const char16_t* q = b->name;
  for (;; ++p, ++q) {
    char16_t x = *p, y = *q;
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    // The terminating zero takes part in the comparison, so a name that is the beginning of
    // another comes first: "map" before "map2".
    if (x != y) return x < y;
    if (!x) break;
  }
  // Reached when the names differ at most in ASCII case; "Map" then comes before "map" because
  // capitals have the lower codes.
  return std::u16string_view(a->name) < std::u16string_view(b->name);
}

std::u16string Widen(const char* utf8) { return utf8 ? Utf8ToU16(utf8) : std::u16string(); }

// The first element of that name anywhere below a node (the web service's
// answers nest their result elements at different depths).
const XmlNode* FindElementAnywhere(const XmlNode* node, const char* name) {
  // The starting node itself is not tested. All children of a node are compared before any of them
  // is opened, so a direct child of that name wins over a deeper one inside an earlier sibling.
  std::vector<const XmlNode*> stack;
  if (node) stack.push_back(node);
  while (!stack.empty()) {
    const XmlNode* n = stack.back();
    stack.pop_back();
    for (const XmlNode* c = n->firstChild; c; c = c->next) {
      if (!c->IsComment() && c->NameIs(name)) return c;
    }
    // Children pushed in reverse so that the walk goes depth-first in order.
    std::vector<const XmlNode*> children;
    for (const XmlNode* c = n->firstChild; c; c = c->next) children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return nullptr;
}

}  // namespace

namespace {
std::atomic<IStorageTransfers*> g_transfers{nullptr};
}  // namespace

// Returns the previous object so that a caller can put it back. The pointer is not owned here, so
// the object must outlive its registration.
IStorageTransfers* SetStorageTransfers(IStorageTransfers* transfers) { return g_transfers.exchange(transfers); }
IStorageTransfers* GetStorageTransfers() { return g_transfers.load(); }

// Null means that no transfer object is registered; the error is then already in the log, and the
// callers here only have to turn it into a result such as NotSupported.
IStorageTransfers* CFileStorage::Transfers(const std::u16string& path) {
  IStorageTransfers* transfers = GetStorageTransfers();
  if (!transfers) {
    LogError("#W: #W\r\n",
             m_mode == kStorageFtp ? u"FTP storage is not available" : u"Web-service storage is not available",
             MakeFullPath(path.c_str()));
  }
  return transfers;
}

FILETIME FileTimeNow() {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
  return FileTimeFromUnixNs(static_cast<int64_t>(ns.count()));
}

// ------------------------------------------------------------ StorageEntry

bool StorageEntry::HasMd5() const noexcept {
  // Sixteen zero bytes stand for "no digest". CreateAt and PutFile clear the field this way to
  // make sure that the next write is not skipped as unchanged.
  for (uint8_t b : md5) {
    if (b) return true;
  }
  return false;
}

// The path is relative to the storage root: the entries are gathered from this one up to the top
// and joined in reverse, so c.txt in b in a gives "a/b/c.txt" with '/' as separator.
std::u16string StorageEntry::GetPath(char16_t separator) const {
  std::vector<const StorageEntry*> chain;
  for (const StorageEntry* e = this; e; e = e->parent) chain.push_back(e);
  std::u16string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path.empty()) path += separator;
    path += (*it)->name;
  }
  return path;
}

// -------------------------------------------------------- DirectoryListing

DirectoryListing::DirectoryListing(CFileStorage* storage, StorageEntry* parent) noexcept
    : m_storage(storage), m_parent(parent) {
  m_table.Init(EntryKey, kHashKeyWideNoCase);
  // NewEntry constructs a StorageEntry in memory the table hands out, so the table must be told
  // the size of the whole entry.
  m_table.SetEntryLayout(static_cast<int32_t>(sizeof(StorageEntry)), 0);
}

DirectoryListing::~DirectoryListing() { DestroyEntries(); }

void DirectoryListing::DestroyEntries() noexcept {
  // Nested trees are emptied here one after the other rather than each by
  // its own destructor, which would recurse once per folder level.
  std::vector<DirectoryListing*> nested;
  auto destroy = [&nested](HashEntry* e) {
    auto* entry = static_cast<StorageEntry*>(e);
    if (DirectoryListing* folder = entry->folder) {
      // Detached before the entry's destructor runs, so that the subtree is left to the loop below
      // and freed once.
      entry->folder = nullptr;
      try {
        nested.push_back(folder);
      } catch (...) {
        delete folder;  // out of memory: the recursive way still frees it
      }
    }
    entry->~StorageEntry();
  };
  m_table.ForEachEntry(destroy);
  while (!nested.empty()) {
    DirectoryListing* folder = nested.back();
    nested.pop_back();
    folder->m_table.ForEachEntry(destroy);
    // The entries are already destroyed; without emptying the table first, the listing's
    // destructor would visit them again.
    folder->m_table.RemoveAll();
    delete folder;
  }
}

// Every StorageEntry pointer and nested listing taken from this tree is invalid afterwards.
void DirectoryListing::Clear() noexcept {
  DestroyEntries();
  m_table.RemoveAll();
}

std::u16string DirectoryListing::KeyOf(const char16_t* name, int32_t length) {
  // A negative length is treated as an empty name. The copy is also needed because the caller's
  // text may be a piece of a longer path with no terminator of its own.
  std::u16string key(name, static_cast<size_t>(std::max(length, 0)));
  bool ascii = std::all_of(key.begin(), key.end(), [](char16_t c) { return c < 128; });
  if (ascii) return key;
  // The table folds only ASCII letters; other letters are folded here, the
  // same way for the names stored and the names looked up.
  std::u16string lower(key.size() + 1, u'\0');
  int32_t n = LowerCaseW(lower.data(), static_cast<int32_t>(lower.size()), key.c_str());
  lower.resize(static_cast<size_t>(std::max(n, 0)));
  return lower;
}

// The length is passed on its own, so segments cut from a path can be looked up without being
// copied by the caller.
StorageEntry* DirectoryListing::Find(const char16_t* name, int32_t length) const {
  if (!name || length <= 0 || m_table.IsEmpty()) return nullptr;
  std::u16string key = KeyOf(name, length);
  return static_cast<StorageEntry*>(m_table.Lookup(key.c_str()));
}

StorageEntry* DirectoryListing::Find(const char16_t* name) const { return Find(name, WideLength(name)); }

// Makes an entry without looking for one of the same name; CreateAt calls Find first. The entry
// inherits the listing's storage and parent, which GetPath needs later.
StorageEntry* DirectoryListing::NewEntry(const char16_t* name, int32_t length) {
  std::u16string spelled(name, static_cast<size_t>(std::max(length, 0)));
  std::u16string key = KeyOf(spelled.c_str(), static_cast<int32_t>(spelled.size()));
  void* memory = m_table.NewEntry();
  auto* entry = new (memory) StorageEntry;
  entry->name = m_table.AllocCopyWide(spelled.c_str());
  // Name and key share one copy when they are equal, which holds for each pure ASCII name; a name
  // with other letters may need a second, folded copy.
  entry->key = key == spelled ? entry->name : m_table.AllocCopyWide(key.c_str());
  entry->owner = this;
  entry->storage = m_storage;
  entry->parent = m_parent;
  // Inserted last, because the table reads the key through EntryKey and the key must be set by
  // then.
  m_table.InsertEntry(entry);
  return entry;
}

StorageEntry* DirectoryListing::NewEntryUtf8(const char* name) {
  std::u16string wide = Widen(name);
  return NewEntry(wide.c_str(), static_cast<int32_t>(wide.size()));
}

void DirectoryListing::Rename(StorageEntry* entry, const char16_t* name) {
  if (!entry || !name) return;
  std::u16string key = KeyOf(name, WideLength(name));
  entry->name = m_table.AllocCopyWide(name);
  entry->key = key == name ? entry->name : m_table.AllocCopyWide(key.c_str());
  // The key has been replaced, so the entry's place in the table must be worked out again or
  // lookups could miss it.
  m_table.RehashEntry(entry);
}

// May be called repeatedly: an entry that has a listing keeps it, so existing children are not
// lost. The new listing gets the entry as parent, which links the children's paths to it.
DirectoryListing* DirectoryListing::MakeFolder(StorageEntry* entry) {
  entry->flags |= kEntryFolder;
  if (!entry->folder) entry->folder = new DirectoryListing(m_storage, entry);
  return entry->folder;
}

// The list holds pointers into the table, not copies, so it is good only until the listing is
// cleared.
std::vector<StorageEntry*> DirectoryListing::SortedEntries() const {
  std::vector<StorageEntry*> list;
  list.reserve(static_cast<size_t>(GetCount()));
  ForEach([&](StorageEntry* e) { list.push_back(e); });
  std::sort(list.begin(), list.end(), NameBefore);
  return list;
}

// ------------------------------------------------------------ CFileStorage

CFileStorage::CFileStorage() : m_tree(this, nullptr), m_defaultTime(FileTimeNow()) {}

CFileStorage::~CFileStorage() {
  if (m_internet) CloseInternetHandle(m_internet);
  m_internet = 0;
}

// The mode changes and the whole tree is dropped, so entries found earlier must not be used after
// this call.
void CFileStorage::SetMemoryMode() {
  m_mode = kStorageMemory;
  m_tree.Clear();
}

int CFileStorage::LoadListing(const TextBuffer& packageImage) {
  SetMemoryMode();
  return ZipPackage::ReadAll(*this, packageImage);
}

// Only the length of the name is kept. SplitPath cuts that many characters without comparing them,
// so paths given while the prefix is set must begin with it: with "Out/" set, "Out/img/a.png" is
// looked up as "img/a.png".
void CFileStorage::SetNamePrefix(const char16_t* name, const void* owner) {
  m_prefixLength = WideLength(name);
  m_prefixOwner = owner;
  m_options |= kStorageSkipPrefix;
}

void CFileStorage::ClearNamePrefix() noexcept {
  m_prefixLength = 0;
  m_prefixOwner = nullptr;
  m_options &= ~kStorageSkipPrefix;
}

void CFileStorage::LogError(const char* format, const std::u16string& a, const std::u16string& b) {
  LogControl* log = m_log ? m_log : GetMessageLogEdit();
  LogPrintf(log, kSeverityError, format, a.c_str(), b.c_str());
}

bool CFileStorage::SplitPath(const char16_t* path, std::vector<std::u16string_view>& segments,
                             bool forWriting) const {
  // The segments are views into the caller's path, which must stay alive and unchanged while they
  // are used. Both separators count, and empty or "." parts are dropped: "a\./b//c.txt" gives a,
  // b, c.txt.
  segments.clear();
  if (!path) return false;
  int32_t length = WideLength(path);
  if ((m_options & kStorageSkipPrefix) && m_prefixLength > 0) {
    if (length < m_prefixLength) return false;
    path += m_prefixLength;
    length -= m_prefixLength;
  }
  std::u16string_view text(path, static_cast<size_t>(length));
  // A drive letter never names a place inside the storage.
  if (text.size() >= 2 && IsAsciiLetter(text[0]) && text[1] == u':') return false;
  // An absolute path, or a UNC path, would be written outside the root.
  if (forWriting && !text.empty() && IsSeparator(text[0])) return false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = at;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    std::u16string_view segment = text.substr(at, end - at);
    at = end + 1;
    if (segment.empty() || segment == u".") continue;
    // A parent step is refused rather than resolved, so "a/../b" fails as a whole, for reading as
    // well as for writing.
    if (segment == u"..") return false;
    segments.push_back(segment);
  }
  // No segments at all means the root itself, which may be read or listed but cannot be created as
  // an entry.
  return !segments.empty() || !forWriting;
}

// The way into a folder for lookups and creation. Null for a missing entry or a file, so callers
// can pass the result of Find directly.
DirectoryListing* CFileStorage::EnterFolder(StorageEntry* entry) {
  if (!entry || !entry->IsFolder()) return nullptr;
  DirectoryListing* tree = entry->owner ? entry->owner->MakeFolder(entry) : entry->folder;
  if (entry->flags & kEntryListPending) {
    // Cleared before the read, so the folder is read once even if the listing fails; it then
    // simply counts as empty.
    entry->flags &= ~kEntryListPending;
    ReadListing(*tree, entry->GetPath(u'/'));
  }
  return tree;
}

// Reads every folder of the tree that is still pending, where lookups would read just those on
// their path. A failure does not end the work: the other folders are still read, and the first
// error is the one returned.
uint32_t CFileStorage::ReadPendingListings() {
  uint32_t first = err::Success;
  // A work list rather than recursion: folders may nest as deep as the
  // file system lets them.
  std::vector<DirectoryListing*> trees{&m_tree};
  while (!trees.empty()) {
    DirectoryListing* tree = trees.back();
    trees.pop_back();
    tree->ForEach([&](StorageEntry* e) {
      if (!e->IsFolder()) return;
      DirectoryListing* folder = tree->MakeFolder(e);
      if (e->flags & kEntryListPending) {
        e->flags &= ~kEntryListPending;
        uint32_t error = err::Success;
        if (ReadListing(*folder, e->GetPath(u'/'), &error) < 0 && first == err::Success) {
          // A listing can fail without giving a number, and the caller must still not see success.
          first = error ? error : err::FileNotFound;
        }
      }
      trees.push_back(folder);
    });
  }
  return first;
}

StorageEntry* CFileStorage::FindEntry(const char16_t* path) {
  std::vector<std::u16string_view> segments;
  if (!SplitPath(path, segments, false) || segments.empty()) return nullptr;
  DirectoryListing* tree = &m_tree;
  // Every segment but the last is entered, which may read listings on the way. The last is only
  // looked up, so finding a folder does not read its contents.
  for (size_t i = 0; i + 1 < segments.size(); ++i) {
    StorageEntry* e = tree->Find(segments[i].data(), static_cast<int32_t>(segments[i].size()));
    tree = EnterFolder(e);
    if (!tree) return nullptr;
  }
  const std::u16string_view& last = segments.back();
  return tree->Find(last.data(), static_cast<int32_t>(last.size()));
}

StorageEntry* CFileStorage::FindEntryUtf8(const char* path) {
  std::u16string wide = Widen(path);
  return FindEntry(wide.c_str());
}

DirectoryListing* CFileStorage::FindFolder(const char16_t* path) {
  std::vector<std::u16string_view> segments;
  // A null or empty path gives the root tree, unless a name prefix is set, which such a path is
  // too short to hold.
  if (!SplitPath(path ? path : u"", segments, false)) return nullptr;
  DirectoryListing* tree = &m_tree;
  for (const auto& segment : segments) {
    tree = EnterFolder(tree->Find(segment.data(), static_cast<int32_t>(segment.size())));
    if (!tree) return nullptr;
  }
  return tree;
}

// Joins the root and a storage path with a single separator: root "/srv/out" and path "/img/a.png"
// give "/srv/out/img/a.png". A null path gives the root alone.
std::string CFileStorage::NativePathOf(const char16_t* path) const {
  std::u16string full = m_root;
  if (!full.empty() && !IsSeparator(full.back())) full += u'/';
  if (path) {
    while (IsSeparator(*path)) ++path;
    full += path;
  }
  return ToNativePath(full.c_str());
}

// Follows the path from the root tree and creates what is missing, folders on the target included;
// a file gets just its entry here, and its data comes later from PutFile. An existing last entry
// is returned for reuse unless overwriting is refused. On failure the result is null with the
// reason in *error, and folders made on the way remain.
StorageEntry* CFileStorage::CreateAt(const char16_t* path, bool folder, uint32_t* error) {
  uint32_t dummy = 0;
  uint32_t& result = error ? *error : dummy;
  result = err::Success;
  std::vector<std::u16string_view> segments;
  if (!SplitPath(path, segments, true)) {
    result = err::BadPathName;
    return nullptr;
  }
  DirectoryListing* tree = &m_tree;
  std::u16string walked;
  for (size_t i = 0; i < segments.size(); ++i) {
    const std::u16string_view& segment = segments[i];
    const bool last = i + 1 == segments.size();
    // Each segment before the last has to be a folder; the last is one only when the caller asks
    // for it.
    const bool wantFolder = !last || folder;
    if (!walked.empty()) walked += u'/';
    walked += segment;
    StorageEntry* e = tree->Find(segment.data(), static_cast<int32_t>(segment.size()));
    std::u16string spelled(segment);
    if (e && last) {
      // The cache describes what is there now, resumed or not: it is
      // always rewritten.
      if (((m_options & kStorageRefuseOverwrite) && !m_savingCache) || (e->flags & kEntryNoReplace)) {
        result = err::AlreadyExists;
        return nullptr;
      }
      if ((m_options & kStorageTargetSpelling) && !EqualTextW(e->name, spelled.c_str())) {
        // The target keeps the spelling of the file as it was written: the old
        // file goes, so that the new spelling is the one that stays.
        if (m_mode == kStorageFolder) {
          PosixDeleteFile(NativePathOf(e->GetPath(u'/').c_str()).c_str());
        } else if (m_mode == kStorageFtp) {
          if (IStorageTransfers* t = Transfers(e->GetPath(u'/'))) t->DeleteFile(*this, e->GetPath(u'/'));
        }
        // Done after the deletion, since GetPath builds the old file's path from the name the
        // entry still has.
        tree->Rename(e, spelled.c_str());
        // The file is gone from the target: its digest no longer describes
        // anything there, and the data must be written again even if equal.
        if (m_mode != kStorageMemory && m_mode != kStorageNone) std::memset(e->md5, 0, sizeof e->md5);
      }
    }
    if (e) {
      // With a file "img" in the tree, creating "img/a.png" gives BadPathName; with a folder
      // "img", creating a file "img" gives AccessDenied.
      if (wantFolder != e->IsFolder()) {
        // A file where a folder is needed, or the other way round.
        result = wantFolder ? err::BadPathName : err::AccessDenied;
        return nullptr;
      }
    } else {
      if (wantFolder && m_mode == kStorageFolder) {
        std::string native = NativePathOf(walked.c_str());
        uint32_t rc = CreateFolderPathA(native.c_str());
        // Creating may fail because the folder is there already, which is no error. The entry is
        // added only after this test, so the tree does not show a folder that could not be made.
        if (rc != err::Success && !IsExistingFolderA(native.c_str())) {
          result = rc == err::BadPathName || rc == err::PathNotFound ? err::BadPathName : err::AccessDenied;
          return nullptr;
        }
      } else if (wantFolder && m_mode == kStorageFtp) {
        // A folder that is there already but was not listed refuses to be
        // made; the write into it tells whether it is really missing.
        IStorageTransfers* t = Transfers(walked);
        if (!t) {
          result = err::NotSupported;
          return nullptr;
        }
        t->CreateFolder(*this, walked);
      }
      e = tree->NewEntry(spelled.c_str(), static_cast<int32_t>(spelled.size()));
      if (wantFolder) tree->MakeFolder(e);
    }
    if (!last) {
      // Entering reads a pending listing first, so files already in that folder are found as
      // existing entries and not taken for new ones.
      tree = EnterFolder(e);
      if (!tree) {
        result = err::BadPathName;
        return nullptr;
      }
    } else {
      return e;
    }
  }
  result = err::BadPathName;
  return nullptr;
}

StorageEntry* CFileStorage::CreateEntry(const char16_t* path, uint32_t* error) { return CreateAt(path, false, error); }

StorageEntry* CFileStorage::CreateEntryUtf8(const char* path, uint32_t* error) {
  std::u16string wide = Widen(path);
  return CreateAt(wide.c_str(), false, error);
}

StorageEntry* CFileStorage::CreateFolderEntry(const char16_t* path, uint32_t* error) {
  return CreateAt(path, true, error);
}

void CFileStorage::MakeFullPath(TextBuffer& destination, const char16_t* path) const {
  std::u16string full = MakeFullPath(path);
  destination.Clear();
  destination.AppendWideString(full.c_str());
  destination.TerminateWide();
}

std::u16string CFileStorage::MakeFullPath(const char16_t* path) const {
  const char16_t separator = GetSeparator() ? GetSeparator() : u'\\';
  std::u16string full;
  if (m_mode == kStorageFtp || m_mode == kStorageWebService) {
    full = m_mode == kStorageFtp ? u"ftp://" : u"http://";
    full += m_server;
    full += u'/';
  }
  full += m_root;
  if (!m_root.empty() && !IsSeparator(m_root.back())) full += separator;
  if (path) {
    while (IsSeparator(*path)) ++path;
    for (; *path; ++path) full += IsSeparator(*path) ? separator : *path;
  }
  return full;
}

// ----------------------------------------------------------- reading data

TextBuffer* CFileStorage::LoadEntryData(StorageEntry* entry, uint32_t* error, TextBuffer* buffer) {
  // With a buffer, the data goes there and the entry's own is left as it is; without one, the
  // result points to the entry's data, which the entry keeps owning. Null comes with a reason in
  // *error.
  uint32_t dummy = 0;
  uint32_t& result = error ? *error : dummy;
  result = err::Success;
  if (!entry || (entry->flags & (kEntryFolder | kEntryNotLoadable))) {
    result = err::FileNotFound;
    return nullptr;
  }
  // Data already held is used without asking the target. In the memory modes there is no target,
  // so an empty buffer is a valid answer there. Elsewhere an empty file holds nothing to reuse and
  // is read again on each call.
  if (entry->data.GetLength() > 0 || m_mode == kStorageMemory || m_mode == kStorageNone) {
    if (!buffer) return &entry->data;
    buffer->CopyFrom(entry->data);
    return buffer;
  }
  TextBuffer* target = buffer ? buffer : &entry->data;
  if (m_mode == kStorageFolder) {
    std::string native = NativePathOf(entry->GetPath(u'/').c_str());
    uint32_t rc = target->LoadFromFile(native.c_str(), false);
    if (rc != err::Success) {
      result = rc;
      return nullptr;
    }
    // The file changed since it was listed: not the entry it was taken for.
    if (target->GetLength() != entry->size) {
      // Freed because, with no buffer given, this is the entry's own data, and the next call would
      // return it as valid.
      target->Free();
      result = err::FileNotFound;
      return nullptr;
    }
    return target;
  }
  IStorageTransfers* transfers = Transfers(entry->GetPath(u'/'));
  uint32_t rc = transfers ? transfers->ReadFile(*this, *entry, *target) : err::NotSupported;
  if (rc != err::Success) {
    target->Free();
    result = rc;
    return nullptr;
  }
  return target;
}

TextBuffer* CFileStorage::GetEntryData(const char16_t* path, uint32_t* error) {
  StorageEntry* entry = FindEntry(path);
  if (!entry) {
    if (error) *error = err::FileNotFound;
    return nullptr;
  }
  // Loaded into the entry itself, so the returned data stays valid after this call and later reads
  // need no target. The entry is marked as used only when loading succeeded.
  TextBuffer* data = LoadEntryData(entry, error);
  if (data) entry->flags |= kEntryUsed;
  return data;
}

TextBuffer* CFileStorage::GetEntryDataUtf8(const char* path, uint32_t* error) {
  std::u16string wide = Widen(path);
  return GetEntryData(wide.c_str(), error);
}

// The pointer leads into the entry, so it must not be kept beyond the life of the listing.
const FILETIME* CFileStorage::GetEntryTime(const char16_t* path) {
  StorageEntry* entry = FindEntry(path);
  return entry ? &entry->lastWriteTime : nullptr;
}

// ----------------------------------------------------------- writing data

void CFileStorage::CountDown() {
  // Called once for each successful write to the target; unchanged files and data kept in memory
  // do not count. A period of 100 becomes 125 and then 156, by whole-number division.
  if (--m_saveCountdown > 0) return;
  // The period grows by a quarter, so that the web service's upload cache is
  // saved less often as a large publication goes on.
  m_savePeriod += m_savePeriod / 4;
  m_saveCountdown = m_savePeriod;
  // A long publication to the service keeps its cache there as it goes, so
  // that a broken connection does not cost the whole upload next time.
  if (m_mode == kStorageWebService && !m_savingCache) SaveCache();
}

// The entry's times must be set before this call, since a file in a folder is written with them.
// Size and digest are left to PutFile.
uint32_t CFileStorage::WriteToTarget(StorageEntry* entry, const void* data, size_t size) {
  if (m_mode == kStorageFolder) {
    std::string native = NativePathOf(entry->GetPath(u'/').c_str());
    return WriteFileBytes(native.c_str(), data, size, &entry->creationTime, &entry->lastWriteTime, m_flushWrites);
  }
  IStorageTransfers* transfers = Transfers(entry->GetPath(u'/'));
  return transfers ? transfers->WriteFile(*this, *entry, data, size) : err::NotSupported;
}

// Finds or creates the entry, then takes one of three ways: unchanged data is counted and skipped,
// data to keep is copied into the entry, and the rest is written to the target. A null time means
// the storage's default time. Success is also returned when nothing had to be written.
uint32_t CFileStorage::PutFile(const char16_t* path, const void* data, size_t size, uint32_t flags,
                               const FILETIME* time) {
  if (!data && size) return err::InvalidParameter;
  // Buffer lengths are 32-bit signed, and two bytes of room are left for the padding added when
  // the data is kept.
  if (size > static_cast<size_t>(INT32_MAX) - 2) return err::NotEnoughMemory;
  uint32_t error = 0;
  StorageEntry* entry = CreateEntry(path, &error);
  if (!entry) return error;

  uint8_t digest[16];
  // Null data is allowed with size zero, and the digest function is then given a valid pointer.
  Md5OfBuffer(digest, data ? data : "", size);
  const bool keep = (flags & kPutKeepInMemory) || m_mode == kStorageMemory || m_mode == kStorageNone;
  // Skipping needs an equal digest and an equal size; a negative size is not compared, and the
  // digest decides alone. Either force flag goes past the test.
  if (!(flags & (kPutForce | kPutForceKeepMd5)) && entry->HasMd5() &&
      std::memcmp(digest, entry->md5, sizeof digest) == 0 &&
      (entry->size == static_cast<int64_t>(size) || entry->size < 0)) {
    bool unchanged = true;
    if (keep) {
      // In memory mode the entry is the only place for the data, so it must really hold that many
      // bytes before the copy may be skipped.
      unchanged = entry->data.GetLength() == static_cast<int32_t>(size) || m_mode != kStorageMemory;
    } else if (m_mode == kStorageFolder) {
      // Unchanged only while the file is still there as it was written.
      struct stat st;
      std::string native = NativePathOf(entry->GetPath(u'/').c_str());
      // A file deleted or cut short since the last write has to be written again although the
      // digest still matches. The contents are not read, so a change that keeps the size goes
      // unnoticed.
      unchanged = ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                  static_cast<int64_t>(st.st_size) == entry->size;
    }
    if (unchanged) {
      ++m_unchanged;
      return err::Success;
    }
  }
  // A forced write of an entry that had no digest (the cache file itself)
  // keeps having none.
  if ((flags & kPutForce) && !entry->HasMd5()) std::memset(digest, 0, sizeof digest);
  entry->lastWriteTime = time ? *time : m_defaultTime;
  // The creation time is set once and survives later writes, while the write time is replaced each
  // time.
  if (IsZeroTime(entry->creationTime)) entry->creationTime = entry->lastWriteTime;

  // Kept data does not reach the target here, even in folder mode when kPutKeepInMemory is given;
  // LoadEntryData then serves it from the entry. These writes are not counted in m_written.
  if (keep) {
    entry->data.AssignPadded(data, static_cast<int32_t>(size), 2);
    if (size == 0) entry->data.ResetWithCapacity(2);
    entry->size = static_cast<int64_t>(size);
    std::memcpy(entry->md5, digest, sizeof digest);
    entry->flags |= kEntryChanged;
    return err::Success;
  }
  // Data kept from an earlier read would no longer be the file's.
  entry->data.Free();
  uint32_t rc = WriteToTarget(entry, data, size);
  if (rc != err::Success) {
    // The digest must not claim data that never arrived: a retry writes.
    std::memset(entry->md5, 0, sizeof entry->md5);
    return rc;
  }
  // Recorded only after the write succeeded; an equal PutFile later relies on these two values to
  // skip its work.
  entry->size = static_cast<int64_t>(size);
  std::memcpy(entry->md5, digest, sizeof digest);
  entry->flags |= kEntryChanged;
  ++m_written;
  CountDown();
  return err::Success;
}

uint32_t CFileStorage::PutFileUtf8(const char* path, const void* data, size_t size, uint32_t flags,
                                   const FILETIME* time) {
  std::u16string wide = Widen(path);
  return PutFile(wide.c_str(), data, size, flags, time);
}

// ---------------------------------------------------------------- listing

int32_t CFileStorage::ReadListing(DirectoryListing& tree, const std::u16string& folderPath, uint32_t* error) {
  // Fills the tree with the entries of one folder, not those of its sub-folders. Returns their
  // number, or -1 with the reason in *error; the memory modes list nothing and return 0.
  uint32_t dummy = 0;
  uint32_t& result = error ? *error : dummy;
  result = err::Success;
  // Cleared before the mode is looked at, so even a failed listing leaves the tree empty and its
  // former entries gone.
  tree.Clear();
  if (m_mode == kStorageMemory || m_mode == kStorageNone) return 0;
  if (m_mode != kStorageFolder) {
    IStorageTransfers* transfers = Transfers(folderPath);
    if (!transfers) {
      result = err::NotSupported;
      return -1;
    }
    const int32_t listed = transfers->ReadListing(*this, tree, folderPath, &result);
    // The cache is read when the entries are in place, and not after a failed listing.
    if (listed >= 0 && !m_skipCacheRead) ReadCache(tree, folderPath);
    return listed;
  }
  std::string native = NativePathOf(folderPath.c_str());
  PosixFindEntry found;
  PosixFind* find = PosixFindFirst(native.c_str(), "*", found);
  if (!find) {
    // An empty or missing folder lists nothing; everything will be written.
    uint32_t e = err::LastError();
    if (e != err::FileNotFound && e != err::PathNotFound && e != err::NoMoreFiles) result = e;
    return result ? -1 : 0;
  }
  int32_t count = 0;
  do {
    if (found.name == "." || found.name == ".." || (found.attributes & 0x2)) continue;
    const bool isFolder = (found.attributes & 0x10) != 0;
    std::u16string name = Utf8ToU16(found.name);
    // SplitPath takes a backslash for a separator, so a file named "a\b" could never be reached by
    // its path and is left out.
    if (name.empty() || name.find_first_of(u"\\") != std::u16string::npos) continue;
    // A folder the filter refuses gets no entry, so nothing below it is listed either.
    if (m_filter && !m_filter(name.c_str(), isFolder, m_filterUser)) continue;
    StorageEntry* e = tree.NewEntry(name.c_str(), static_cast<int32_t>(name.size()));
    if (isFolder) {
      tree.MakeFolder(e);
      // The contents are read when EnterFolder or ReadPendingListings comes to this folder, which
      // keeps opening a large tree cheap.
      e->flags |= kEntryListPending;
    } else {
      e->size = static_cast<int64_t>(found.size);
    }
    // Linux keeps no creation time: the write time stands for both.
    e->lastWriteTime = FileTimeFromUnixNs(found.writeTimeNs);
    e->creationTime = e->lastWriteTime;
    ++count;
  } while (PosixFindNext(find, found));
  PosixFindClose(find);
  if (!m_skipCacheRead) ReadCache(tree, folderPath);
  return count;
}

// Sets a new root and lists it. An FTP or web service storage keeps its mode and its separators,
// and any other becomes a folder storage with '/' throughout. The folder is not created, and a
// missing one is listed as empty without an error.
uint32_t CFileStorage::SetFolder(const char16_t* path) {
  m_root = path ? path : u"";
  if (m_mode != kStorageFtp && m_mode != kStorageWebService) {
    m_mode = kStorageFolder;
    m_options = (m_options & ~kStorageSeparatorMask) | '/';
    for (char16_t& c : m_root) {
      if (c == u'\\') c = u'/';
    }
  }
  // An empty root stays empty; a separator added to it would turn it into the top of the file
  // system.
  if (!m_root.empty() && !IsSeparator(m_root.back())) m_root += GetSeparator();
  uint32_t error = 0;
  ReadListing(m_tree, std::u16string(), &error);
  return error;
}

int CFileStorage::Refresh() {
  if (m_root.empty() && m_server.empty()) return 0;
  // Files written from now on without a time of their own share this moment. The tree below is
  // read anew, so entries held by callers become invalid.
  m_defaultTime = FileTimeNow();
  ReadListing(m_tree, std::u16string());
  return 1;
}

// ------------------------------------------------------ connecting, publishing

uint32_t CFileStorage::Connect(uint32_t mode, const char16_t* server, const char* user, const char* password,
                               int32_t port, uint32_t option) {
  // The separator sits in the low bits of the options, so the old one is masked out before '/' is
  // put in. The caller's option bits are added to those already set.
  m_options = (m_options & ~kStorageSeparatorMask) | '/' | kStorageTargetSpelling | option;
  m_server = server ? server : u"";
  m_user = user ? user : "";
  std::string host = U16ToUtf8(m_server);
  if (mode == kStorageFtp) {
    m_mode = kStorageFtp;
    // A repeated connect must close the earlier handle, since the field is overwritten next.
    if (m_internet) CloseInternetHandle(m_internet);
    uint32_t code = 0;
    m_internet = FtpConnect(host.c_str(), user ? user : "", password ? password : "", port, &code);
    if (m_internet) return err::Success;
    std::string response = GetLastResponseText();
    if (response.size() > 2000) response.resize(2000);
    if (response.empty()) response = "Unable to connect to server!";
    // Without a finer reason from the online services, "cannot connect".
    if (code == 0) code = err::InternetCannotConnect;
    // A refused user name or password is no matter of the connection.
    const bool refusedLogin = code == err::InternetIncorrectUserName || code == err::InternetIncorrectPassword;
    LogControl* log = m_log ? m_log : GetMessageLogEdit();
    LogPrintf(log, kSeverityError, "#A  (errCode=%d)#A\r\n", response.c_str(), static_cast<int>(code),
              refusedLogin ? ""
                           : "\r\n  Check your Internet connection and verify you authorization to upload files to "
                             "server.");
    // The added bit tells the caller that the message is already in the log, so the plain code is
    // no longer equal to the returned value and has to be masked out before comparing.
    return code | err::AlreadyReported;
  }
  if (mode == kStorageWebService) {
    m_mode = kStorageWebService;
    const WebParameter parameters[] = {{"Username", user ? user : ""}, {"Password", password ? password : ""}};
    ErrorInfo errors;
    XmlDocument answer;
    // The login only checks the account; no listing is read and no handle opened until
    // PublishReportBegin learns the server from its answer.
    uint32_t rc = InvokeWebService("Login", parameters, 2, errors, answer);
    if (rc == err::Success) return rc;
    ReportErrorToLog(errors, m_log);
    return rc | err::AlreadyReported;
  }
  return err::InvalidParameter;
}

uint32_t CFileStorage::PublishReportBegin(const char16_t* root, const char* title, const char* name,
                                          const char* skinName, const char* skinVersion) {
  // Prepares the root for publishing in the mode set earlier: FTP makes the folder levels, the web
  // service is asked where to write, and any other mode becomes a folder. Each way that succeeds
  // ends with a fresh listing of the new root, whose error is returned.
  std::u16string folder = root ? root : u"";
  if (m_mode == kStorageFtp) {
    while (!folder.empty() && IsSeparator(folder.front())) folder.erase(0, 1);
    for (char16_t& c : folder) {
      if (c == u'\\') c = u'/';
    }
    // Empty while the levels are made, because each level is a path from the top of the server and
    // not below an earlier root.
    m_root.clear();
    IStorageTransfers* transfers = Transfers(folder);
    if (!transfers) {
      m_root = folder;
      return err::NotSupported;
    }
    // Every level of the root is made on the server; one that exists
    // already fails harmlessly.
    for (size_t at = folder.find(u'/'); ; at = folder.find(u'/', at + 1)) {
      // For "a/b/c" the levels are "a", "a/b" and "a/b/c"; the last comes from the search that
      // finds no more slash, where substr takes the whole text. Parents must come before their
      // children.
      std::u16string level = folder.substr(0, at);
      if (!level.empty()) transfers->CreateFolder(*this, level);
      if (at == std::u16string::npos) break;
    }
    m_root = folder;
    uint32_t error = 0;
    ReadListing(m_tree, std::u16string(), &error);
    return error;
  }
  if (m_mode == kStorageWebService) {
    for (char16_t& c : folder) {
      if (c == u'\\') c = u'/';
    }
    if (!folder.empty() && folder.back() != u'/') folder += u'/';
    std::string folderUtf8 = U16ToUtf8(folder);
    const WebParameter parameters[] = {{"Folder", folderUtf8.c_str()},
                                       {"Title", title ? title : ""},
                                       {"Name", name ? name : ""},
                                       {"SkinName", skinName ? skinName : ""},
                                       {"SkinVersion", skinVersion ? skinVersion : ""}};
    ErrorInfo errors;
    XmlDocument answer;
    uint32_t lead = GetMessageIdByKey("logSessionInitFailed0");
    uint32_t rc = InvokeWebService("PublishReportBegin", parameters, 5, errors, answer);
    if (rc != err::Success) {
      if (lead) ReportErrorToLog(errors, m_log, lead, folder.c_str());
      else ReportErrorToLog(errors, m_log);
      return rc;
    }
    // Both elements are needed with a value, the server to connect to and the path on it. An
    // answer without them counts as a refusal even though the call itself succeeded.
    const XmlNode* serverNode = FindElementAnywhere(answer.Root(), "Server");
    const XmlNode* urlNode = FindElementAnywhere(answer.Root(), "UrlRelative");
    if (!serverNode || !urlNode || !serverNode->value || !urlNode->value) {
      LogPrintMessage(m_log ? m_log : GetMessageLogEdit(), kSeverityError, lead, 0x1 | MSGF_KIND_WIDE,
                      folder.c_str());
      return err::AccessDenied;
    }
    m_server = Widen(serverNode->value);
    // The leading slash is dropped because MakeFullPath puts one between server and root.
    m_root = Widen(urlNode->value[0] == '/' ? urlNode->value + 1 : urlNode->value);
    if (m_internet) CloseInternetHandle(m_internet);
    m_internet = HttpConnect(serverNode->value, 80);
    uint32_t error = 0;
    ReadListing(m_tree, std::u16string(), &error);
    return error;
  }

  // A folder. Folders here are native paths with '/' separators; the
  // program's Windows form (a drive letter, a UNC share) names no folder
  // here and is refused as a bad path.
  m_mode = kStorageFolder;
  m_options = (m_options & ~kStorageSeparatorMask) | '/';
  // The message shows the folder as the caller wrote it, before its separators are changed.
  const std::u16string shown = folder;
  for (char16_t& c : folder) {
    if (c == u'\\') c = u'/';
  }
  // Two characters or fewer are refused, which covers an empty name, "/" and a bare drive such as
  // "C:".
  if (folder.size() <= 2) return err::BadPathName;
  if (folder.back() == u'/') folder.pop_back();
  uint32_t rc = err::Success;
  // An existing folder is used as it is. Of the creation errors, two that concern the path are
  // reported as BadPathName, and the others pass through unchanged.
  if (!IsExistingFolder(folder.c_str())) {
    rc = CreateFolderPath(folder.c_str());
    if (rc == err::PathNotFound || rc == err::InvalidName) rc = err::BadPathName;
  }
  if (rc != err::Success) {
    LogControl* log = m_log ? m_log : GetMessageLogEdit();
    LogPrintMessage(log, kSeverityError, GetMessageIdByKey("msgErrorCannotCreateDirectory0"), 0x1 | MSGF_KIND_WIDE,
                    shown.c_str());
    std::u16string description = DescribeErrorCode(rc);
    LogPrintf(log, kSeverityError, "\t#W\r\n", description.c_str());
    return rc;
  }
  // The separator removed above for the folder calls is put back, so the root ends in one.
  m_root = folder + u'/';
  uint32_t error = 0;
  ReadListing(m_tree, std::u16string(), &error);
  return error;
}
