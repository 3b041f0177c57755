// The publishing cache of CFileStorage: "ZarquelCache.xml" in each folder of
// a folder or web-service target, and a copy of the same text in the user's
// cache folder for an FTP target (servers keep no such file for us, and
// without it every publication would upload every file again).

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/services/ErrorInfo.h"
#include "foundation/services/MD5.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/storage/FileStorage.h"
#include "foundation/storage/FileUtils.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "foundation/xml/XmlNode.h"
#include "platform/Errors.h"
#include "platform/UserFolders.h"

namespace {

// A path name longer than this is left out of the cache (its file is then
// simply written again next time).
constexpr size_t kMaxCacheNameBytes = 1000;

// High half of each byte first, two digits per byte and no separator, so the 8 bytes of a time
// give exactly the 16 digits that ParseCacheTimestamp demands.
void AppendCacheHex(std::string& out, const uint8_t* bytes, size_t count) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (size_t i = 0; i < count; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
}

// Working byte by byte is correct for UTF-8, since the bytes of a multi-byte character are all
// 0x80 or above and cannot match one of the five characters replaced here.
void AppendCacheEscaped(std::string& out, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&apos;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

// Exactly 16 hexadecimal digits into a number; false for anything else.
bool ParseCacheTimestamp(const char* text, uint64_t& value) {
  // Sixteen digits of 4 bits fill the 64-bit value exactly, so the shift below cannot lose a
  // digit. Null covers a row without the attribute.
  if (!text || std::strlen(text) != 16) return false;
  value = 0;
  for (int i = 0; i < 16; ++i) {
    const char c = text[i];
    uint64_t digit = 0;
    if (c >= '0' && c <= '9') digit = static_cast<uint64_t>(c - '0');
    else if (c >= 'A' && c <= 'F') digit = static_cast<uint64_t>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f') digit = static_cast<uint64_t>(c - 'a' + 10);
    else return false;
    value = value << 4 | digit;
  }
  return true;
}

// Subfolder entries do not count as changes here; SaveCache visits their listings separately.
bool HasChangedFile(const DirectoryListing& tree) {
  bool changed = false;
  tree.ForEach([&](StorageEntry* e) {
    if (!e->IsFolder() && (e->flags & kEntryChanged)) changed = true;
  });
  return changed;
}

}  // namespace

// Builds the text that ApplyCache reads back: one row per file with its digest, its last write
// time and its name. The two must be changed together, as a row that ApplyCache cannot read is
// dropped without a message.
std::string CFileStorage::FormatCache(const DirectoryListing& tree) {
  std::string out =
      "<?xml version='1.0' encoding='utf-8'?>\r\n"
      "<!-- Written by Zarquel when it published this report, to skip the files that did not change.\r\n"
      "     It may be deleted without any loss of data: the next publication then writes every file. -->\r\n"
      "<ZarquelCache Version='1.0'>\r\n";
  for (const StorageEntry* e : tree.SortedEntries()) {
    // A file without a digest gets no row, which is how SaveCache keeps an upload it could not
    // confirm out of the cache.
    if (e->IsFolder() || !e->HasMd5()) continue;
    std::string name;
    AppendCacheEscaped(name, U16ToUtf8(e->name));
    // The limit applies to the escaped UTF-8 bytes, so a name with many ampersands reaches it
    // sooner than its length suggests.
    if (name.size() > kMaxCacheNameBytes) continue;
    out += "<F MD5='";
    AppendCacheHex(out, e->md5, sizeof e->md5);
    out += "' TS='";
    const uint64_t ticks = FileTimeTicks(e->lastWriteTime);
    uint8_t be[8];
    // Most significant byte first (shifts 56, 48, down to 0), so the digits read as one ordinary
    // hexadecimal number and do not depend on the machine's byte order.
    for (int i = 0; i < 8; ++i) be[i] = static_cast<uint8_t>(ticks >> (56 - 8 * i));
    AppendCacheHex(out, be, sizeof be);
    out += "'>";
    out += name;
    out += "</F>\r\n";
  }
  out += "</ZarquelCache>";
  return out;
}

// Fills in the digests of files already listed in the tree; it adds no entries. False means that
// no cache element was found, and a warning naming the file is logged. Unusable rows are skipped
// one by one and still give true.
bool CFileStorage::ApplyCache(DirectoryListing& tree, const char* text, size_t length, const std::u16string& where) {
  XmlDocument document;
  ErrorInfo errors;
  // The clamp keeps a huge length from overflowing the int32_t parameter.
  document.SetTextCopy(text ? text : "", static_cast<int32_t>(std::min<size_t>(length, INT32_MAX - 2)));
  const XmlNode* root = nullptr;
  if (document.Parse(errors) == 0) {
    for (const XmlNode* c = document.Root()->firstChild; c; c = c->next) {
      if (!c->IsComment() && c->NameIs("ZarquelCache")) root = c;
    }
    // Covers a parse result whose root is the cache element itself instead of a parent of it.
    if (!root && document.Root()->NameIs("ZarquelCache")) root = document.Root();
  }
  if (!root) {
    LogControl* log = m_log ? m_log : GetMessageLogEdit();
    const uint32_t id = GetMessageIdByKey("logCacheCorrupted0");
    // An id of zero means there is no such message, so the built-in English text is printed
    // instead.
    if (id) LogPrintMessage(log, kSeverityWarning, id, 0x1 | MSGF_KIND_WIDE, where.c_str());
    else LogPrintf(log, kSeverityWarning, "Error opening file '#W': The cache is invalid or corrupted.\r\n", where.c_str());
    return false;
  }
  for (const XmlNode* f = root->FindChild("F"); f; f = f->FindNextSameName()) {
    if (!f->value) continue;
    // Rows name files of this folder only: a path in a row finds nothing.
    const std::u16string name = Utf8ToU16(f->value);
    StorageEntry* entry = tree.Find(name.c_str(), static_cast<int32_t>(name.size()));
    uint64_t ts = 0;
    uint8_t digest[16];
    if (!entry || entry->IsFolder() || !ParseCacheTimestamp(f->GetAttribute("TS"), ts)) continue;
    if (ts != FileTimeTicks(entry->lastWriteTime)) continue;  // changed by someone else since
    // The digest is decoded into a local array first, so a malformed value leaves the entry's own
    // digest untouched.
    if (!Md5FromHex(digest, f->GetAttribute("MD5"))) continue;
    std::memcpy(entry->md5, digest, sizeof digest);
  }
  return true;
}

std::string CFileStorage::GetLocalCacheFolder() const {
  if (!m_localCacheFolder.empty()) return m_localCacheFolder;
  return userfolders::UserCacheFolder() + "/zarquel/publishing";
}

// Hashing the key gives a name of fixed length, 32 hexadecimal digits plus the extension, whatever
// characters the server or path contain. The line breaks keep neighbouring parts apart, so "ab"
// then "c" differs from "a" then "bc". A change to the key's make-up would leave the existing
// copies unfound, and every file would be uploaded again.
std::string CFileStorage::LocalCachePath(const std::u16string& folderPath) const {
  // The key holds the user: two accounts on one server publish apart.
  std::string key = "ftp\n" + U16ToUtf8(m_server) + "\n" + m_user + "\n" + U16ToUtf8(m_root) + "\n" +
                    U16ToUtf8(folderPath);
  uint8_t digest[16];
  Md5OfBuffer(digest, key.data(), key.size());
  char hex[33];
  Md5ToHexLower(hex, digest);
  return GetLocalCacheFolder() + "/" + hex + ".xml";
}

// The tree must already hold the folder's listing, because ApplyCache looks each row up in it and
// compares the times.
void CFileStorage::ReadCache(DirectoryListing& tree, const std::u16string& folderPath) {
  if (m_mode == kStorageFtp) {
    TextBuffer text;
    const std::string path = LocalCachePath(folderPath);
    if (text.LoadFromFile(path.c_str(), false) != err::Success) return;  // none yet: everything is written
    ApplyCache(tree, text.CStr(), static_cast<size_t>(text.GetLength()), MakeFullPath(folderPath.c_str()));
    return;
  }
  if (m_mode != kStorageFolder && m_mode != kStorageWebService) return;
  // For these targets the cache is an ordinary file of the folder, so it is looked up in the
  // listing before it is loaded.
  StorageEntry* cache = tree.Find(kPublishCacheName);
  if (!cache || cache->IsFolder()) return;
  TextBuffer text;
  uint32_t error = 0;
  std::u16string where = folderPath.empty() ? std::u16string(kPublishCacheName) : folderPath + u'/' + kPublishCacheName;
  // A cache that fails to load is passed over: the entries simply get no digests from it.
  if (!LoadEntryData(cache, &error, &text)) return;
  ApplyCache(tree, text.CStr(), static_cast<size_t>(text.GetLength()), MakeFullPath(where.c_str()));
}

// Walks the folder tree with an explicit stack and writes one cache for each folder that has a
// changed file. A failure does not stop the walk; the first error is returned at the end, after
// the remaining folders have had their turn.
uint32_t CFileStorage::SaveCache() {
  if (m_mode != kStorageFolder && m_mode != kStorageWebService && m_mode != kStorageFtp) return err::Success;
  m_savingCache = true;
  uint32_t first = err::Success;
  std::vector<DirectoryListing*> trees{&m_tree};
  while (!trees.empty()) {
    DirectoryListing* tree = trees.back();
    trees.pop_back();
    // Subfolders are pushed before the check for changes, since an unchanged folder may still
    // contain changed ones further down.
    tree->ForEach([&](StorageEntry* e) {
      if (e->IsFolder() && e->folder) trees.push_back(e->folder);
    });
    if (!HasChangedFile(*tree)) continue;
    const std::u16string folderPath = tree->GetParent() ? tree->GetParent()->GetPath(u'/') : std::u16string();
    uint32_t rc = err::Success;
    if (m_mode == kStorageFtp) {
      // The server stamps each upload with its own clock: the copy keeps
      // the times it lists, which the next listing is compared with.
      DirectoryListing listed(this, nullptr);
      uint32_t error = 0;
      m_skipCacheRead = true;
      // The count stays at -1 when there is no transfer object, and then every file below loses
      // its digest, as it does after a failed listing.
      const int32_t count = Transfers(folderPath) ? ReadListing(listed, folderPath, &error) : -1;
      m_skipCacheRead = false;
      tree->ForEach([&](StorageEntry* e) {
        if (e->IsFolder() || !e->HasMd5()) return;
        const StorageEntry* there = count >= 0 ? listed.Find(e->name) : nullptr;
        // A file counts as arrived when name and size agree. If 500 bytes were sent and the server
        // lists 480, the digest is cleared and FormatCache leaves the row out. This has to run
        // before FormatCache, which writes the adjusted times.
        if (there && !there->IsFolder() && there->size == e->size) e->lastWriteTime = there->lastWriteTime;
        else std::memset(e->md5, 0, sizeof e->md5);  // not there as written: write it again next time
      });
      const std::string text = FormatCache(*tree);
      const std::string path = LocalCachePath(folderPath);
      rc = CreateFolderPathA(GetLocalCacheFolder().c_str());
      // Creating the folder may report an error just because it exists, so its presence is enough
      // to go on.
      if (rc == err::Success || IsExistingFolderA(GetLocalCacheFolder().c_str()))
        rc = WriteFileBytes(path.c_str(), text.data(), text.size(), nullptr, nullptr, false);
    } else {
      const std::string text = FormatCache(*tree);
      const std::u16string path = folderPath.empty() ? std::u16string(kPublishCacheName)
                                                      : folderPath + u'/' + kPublishCacheName;
      rc = PutFile(path.c_str(), text.data(), text.size(), kPutForce | 0x2);
    }
    if (rc == err::Success) {
      // The changed marks go only once the cache is stored. After a failure they stay, so a later
      // SaveCache takes this folder up again.
      tree->ForEach([](StorageEntry* e) { e->flags &= ~kEntryChanged; });
    } else if (first == err::Success) {
      first = rc;
    }
  }
  m_savingCache = false;
  return first;
}
