#include "foundation/storage/ZipPackage.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "foundation/containers/ByteOrder.h"
#include "foundation/dates/Calendars.h"
#include "foundation/services/ErrorInfo.h"
#include "foundation/storage/Compression.h"
#include "foundation/storage/FileStorage.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "platform/Errors.h"
#include "platform/LocaleDates.h"

namespace {

constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr int32_t kLocalSize = 30;
constexpr int32_t kCentralSize = 46;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr size_t kZip64LocatorSize = 20;
constexpr int32_t kEndSize = 22;
constexpr uint16_t kVersion = 20;
constexpr uint16_t kFlagEncrypted = 0x1;
constexpr uint16_t kFlagDataDescriptor = 0x8;
constexpr uint16_t kFlagUtf8 = 0x800;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
// Deflate cannot expand a bit to more than a few hundred bytes: a stated
// size beyond this bound for its compressed size is a lie to be refused
// before anything is allocated for it.
constexpr uint64_t kMaxDeflateRatio = 1040;

bool IsAscii(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

// Folder levels of an entry name (either separator; empty levels, as in
// "a//b", do not count).
size_t PathDepth(const std::string& name) {
  size_t depth = 0;
  bool inSegment = false;
  for (char c : name) {
    const bool separator = c == '/' || c == '\\';
    if (!separator && !inSegment) ++depth;
    inSegment = !separator;
  }
  return depth;
}

// Builds a package: local entries into one buffer, the central directory
// into another, joined by Finish.
class ZipWriter {
 public:
  ZipWriter(TextBuffer& package, int32_t packageRoom, int32_t directoryRoom) : m_package(package) {
    m_package.ResetWithCapacity(std::max(packageRoom, 64));
    m_directory.ResetWithCapacity(std::max(directoryRoom, 64));
  }

  uint32_t Add(const std::string& name, const void* data, size_t size, uint16_t dosDate, uint16_t dosTime,
              DeflateWorkers workers, BlockDeflateStream* stream = nullptr) {
    if (name.size() > 0xFFFF || size > static_cast<size_t>(INT32_MAX)) return err::InvalidParameter;
    if (m_count >= 0xFFFF) return err::InvalidParameter;  // the end record counts in 16 bits
    // The reader refuses a name nested deeper than this: a package holding
    // one would be a document nobody can open again.
    if (PathDepth(name) > kZipMaxPathDepth) return err::BadPathName;
    const int32_t nameLength = static_cast<int32_t>(name.size());
    const size_t bound = DeflateRawBound(size);
    const int32_t offset = m_package.GetLength();
    const int64_t need = static_cast<int64_t>(kLocalSize) + nameLength + static_cast<int64_t>(bound) + 8;
    if (need > INT32_MAX - static_cast<int64_t>(offset)) return err::NotEnoughMemory;
    m_package.EnsureRoom(static_cast<int32_t>(need));
    uint8_t* header = m_package.GetBytes() + offset;
    // The deflate data goes straight to its place behind the header.
    uint8_t* deflateAt = header + kLocalSize + nameLength;
    size_t deflateSize = static_cast<size_t>(m_package.GetCapacity() - offset - (kLocalSize + nameLength));
    static const char kNothing = 0;
    uint32_t crc = 0;
    const bool deflated = stream ? stream->Finish(data ? data : &kNothing, size, deflateAt, &deflateSize, &crc, workers)
                                 : DeflateRawWithCrc(data ? data : &kNothing, size, deflateAt, &deflateSize, &crc, workers);
    if (!deflated) return err::OutOfMemory;
    const uint32_t compressed = static_cast<uint32_t>(deflateSize);
    const uint16_t flags = IsAscii(name) ? 0 : kFlagUtf8;

    StoreLe32(header, kLocalSignature);
    StoreLe16(header + 4, kVersion);
    StoreLe16(header + 6, flags);
    StoreLe16(header + 8, kMethodDeflated);
    StoreLe16(header + 10, dosTime);
    StoreLe16(header + 12, dosDate);
    StoreLe32(header + 14, crc);
    StoreLe32(header + 18, compressed);
    StoreLe32(header + 22, static_cast<uint32_t>(size));
    StoreLe16(header + 26, static_cast<uint32_t>(nameLength));
    StoreLe16(header + 28, 0);
    std::memcpy(header + kLocalSize, name.data(), name.size());
    m_package.AddLength(kLocalSize + nameLength + static_cast<int32_t>(compressed));

    uint8_t* c = reinterpret_cast<uint8_t*>(m_directory.AppendRoom(kCentralSize + nameLength));
    std::memset(c, 0, kCentralSize);
    StoreLe32(c, kCentralSignature);
    // unzip reads names made on a FAT host (the high byte 0) as OEM text even
    // when they say they are UTF-8; made on NTFS (11) they show right.
    StoreLe16(c + 4, flags & kFlagUtf8 ? (11u << 8) | kVersion : kVersion);
    StoreLe16(c + 6, kVersion);
    StoreLe16(c + 8, flags);
    StoreLe16(c + 10, kMethodDeflated);
    StoreLe16(c + 12, dosTime);
    StoreLe16(c + 14, dosDate);
    StoreLe32(c + 16, crc);
    StoreLe32(c + 20, compressed);
    StoreLe32(c + 24, static_cast<uint32_t>(size));
    StoreLe16(c + 28, static_cast<uint32_t>(nameLength));
    StoreLe32(c + 42, static_cast<uint32_t>(offset));
    std::memcpy(c + kCentralSize, name.data(), name.size());
    m_directory.AddLength(kCentralSize + nameLength);
    ++m_count;
    return err::Success;
  }

  void Finish() {
    const int32_t directoryOffset = m_package.GetLength();
    m_package.Append(m_directory.GetChars(), m_directory.GetLength());
    uint8_t end[kEndSize] = {};
    StoreLe32(end, kEndSignature);
    StoreLe16(end + 8, static_cast<uint32_t>(m_count));
    StoreLe16(end + 10, static_cast<uint32_t>(m_count));
    StoreLe32(end + 12, static_cast<uint32_t>(m_directory.GetLength()));
    StoreLe32(end + 16, static_cast<uint32_t>(directoryOffset));
    m_package.Append(end, kEndSize);
  }

 private:
  TextBuffer& m_package;
  TextBuffer m_directory;
  int32_t m_count = 0;
};

struct FileToWrite {
  StorageEntry* entry;
  std::string name;
};

// The files of a tree, depth first in the listings' order. The walk keeps
// its own stack: a tree may nest folders far deeper than the thread's stack
// could follow by recursion.
void CollectFiles(const DirectoryListing& root, std::vector<FileToWrite>& out) {
  struct Level {
    std::vector<StorageEntry*> entries;
    size_t next = 0;
    std::string prefix;
  };
  auto entriesOf = [](const DirectoryListing& tree) {
    std::vector<StorageEntry*> entries;
    entries.reserve(static_cast<size_t>(tree.GetCount()));
    tree.ForEach([&](StorageEntry* e) { entries.push_back(e); });
    return entries;
  };
  std::vector<Level> stack;
  stack.push_back({entriesOf(root), 0, std::string()});
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.entries.size()) {
      stack.pop_back();
      continue;
    }
    StorageEntry* e = level.entries[level.next++];
    std::string name = level.prefix + U16ToUtf8(e->name);
    if (!e->IsFolder()) {
      out.push_back({e, std::move(name)});
    } else if (e->folder) {
      // `level` is not used past this point: the push may move it.
      stack.push_back({entriesOf(*e->folder), 0, name + "/"});
    }
  }
}

// One entry of a package being read, checked against the image.
struct ZipItem {
  uint16_t flags = 0;
  uint16_t method = 0;
  uint16_t dosTime = 0;
  uint16_t dosDate = 0;
  uint32_t crc = 0;
  uint32_t compressedSize = 0;
  uint32_t size = 0;
  uint32_t localOffset = 0;
  size_t dataStart = 0;
  std::string name;
};

bool Refuse(std::string* reason, std::string text) {
  if (reason) *reason = std::move(text);
  return false;
}

// Reads and checks the end record, the central directory and every local
// header; nothing is allocated for entry data here.
bool ParseDirectory(const uint8_t* image, size_t size, std::vector<ZipItem>& items, std::string* reason) {
  if (!image || size < static_cast<size_t>(kEndSize)) return Refuse(reason, "The data is too short to be a package.");
  const size_t endAt = size - kEndSize;
  const uint8_t* end = image + endAt;
  if (LoadLe32(end) != kEndSignature) {
    return Refuse(reason, "The package does not end with its end record (a package with a comment is not read).");
  }
  // A ZIP64 package puts its own end record and a locator before the classic
  // one, whose fields then may hold only the escape values.
  if ((endAt >= kZip64LocatorSize && LoadLe32(end - kZip64LocatorSize) == kZip64LocatorSignature) ||
      LoadLe32(end + 12) == 0xFFFFFFFF || LoadLe32(end + 16) == 0xFFFFFFFF) {
    return Refuse(reason, "The package has a ZIP64 end record; ZIP64 packages are not supported.");
  }
  if (LoadLe16(end + 4) != 0 || LoadLe16(end + 6) != 0 || LoadLe16(end + 8) != LoadLe16(end + 10)) {
    return Refuse(reason, "The package is split over several disks.");
  }
  if (LoadLe16(end + 20) != 0) return Refuse(reason, "The end record announces a comment that is not there.");
  const uint32_t count = LoadLe16(end + 10);
  const uint32_t directorySize = LoadLe32(end + 12);
  const uint32_t directoryOffset = LoadLe32(end + 16);
  if (directorySize > endAt) return Refuse(reason, "The central directory is larger than the package.");
  const size_t directoryStart = endAt - directorySize;
  if (directoryOffset != directoryStart) {
    return Refuse(reason, "The central directory is not where the end record places it.");
  }
  if (count == 0) {
    if (directorySize != 0) return Refuse(reason, "The end record counts no entry but a directory is present.");
    return true;
  }
  if (static_cast<uint64_t>(count) * kCentralSize > directorySize) {
    return Refuse(reason, "The end record counts more entries than the central directory can hold.");
  }
  items.reserve(count);
  uint64_t total = 0;
  size_t at = directoryStart;
  for (uint32_t i = 0; i < count; ++i) {
    if (endAt - at < static_cast<size_t>(kCentralSize) || LoadLe32(image + at) != kCentralSignature) {
      return Refuse(reason, "A central directory entry is missing or damaged.");
    }
    const uint8_t* c = image + at;
    ZipItem item;
    item.flags = LoadLe16(c + 8);
    item.method = LoadLe16(c + 10);
    item.dosTime = LoadLe16(c + 12);
    item.dosDate = LoadLe16(c + 14);
    const uint32_t centralCrc = LoadLe32(c + 16);
    const uint32_t centralCompressed = LoadLe32(c + 20);
    const uint32_t centralSize = LoadLe32(c + 24);
    const size_t variable = static_cast<size_t>(LoadLe16(c + 28)) + LoadLe16(c + 30) + LoadLe16(c + 32);
    if (LoadLe16(c + 34) != 0) return Refuse(reason, "An entry lies on another disk.");
    item.localOffset = LoadLe32(c + 42);
    if (endAt - at - kCentralSize < variable) return Refuse(reason, "A central directory entry runs past its end.");
    at += kCentralSize + variable;

    if (item.localOffset > directoryStart || directoryStart - item.localOffset < static_cast<size_t>(kLocalSize) ||
        LoadLe32(image + item.localOffset) != kLocalSignature) {
      return Refuse(reason, "A local header is missing or lies outside the package.");
    }
    const uint8_t* local = image + item.localOffset;
    const size_t nameLength = LoadLe16(local + 26);
    const size_t extraLength = LoadLe16(local + 28);
    item.dataStart = item.localOffset + kLocalSize + nameLength + extraLength;
    if (item.dataStart > directoryStart) return Refuse(reason, "A local header runs past the entry data.");
    item.name.assign(reinterpret_cast<const char*>(local + kLocalSize), nameLength);
    const std::string shown = "'" + item.name + "'";
    // The two headers of an entry carry its name twice; when they disagree
    // one of them is damaged, and neither can be trusted as the entry's name.
    const std::string_view centralName(reinterpret_cast<const char*>(c + kCentralSize), LoadLe16(c + 28));
    if (centralName != item.name) {
      return Refuse(reason, "The local header of the entry '" + std::string(centralName) + "' names it " + shown +
                                ": the package is damaged.");
    }
    if (item.name.find('\0') != std::string::npos) return Refuse(reason, "An entry name holds a NUL character.");
    if ((item.flags | LoadLe16(local + 6)) & kFlagEncrypted) {
      return Refuse(reason, "The entry " + shown + " is encrypted, which is not supported.");
    }
    if (item.method != LoadLe16(local + 8)) {
      return Refuse(reason, "The headers of the entry " + shown + " disagree on its compression method.");
    }
    if (item.method != kMethodStored && item.method != kMethodDeflated) {
      return Refuse(reason, "The entry " + shown + " uses compression method " + std::to_string(item.method) +
                                "; only stored (0) and deflated (8) entries can be read.");
    }
    if ((item.flags | LoadLe16(local + 6)) & kFlagDataDescriptor) {
      // Sizes and CRC follow the data; the central directory repeats them.
      item.crc = centralCrc;
      item.compressedSize = centralCompressed;
      item.size = centralSize;
    } else {
      item.crc = LoadLe32(local + 14);
      item.compressedSize = LoadLe32(local + 18);
      item.size = LoadLe32(local + 22);
    }
    if (item.compressedSize == 0xFFFFFFFF || item.size == 0xFFFFFFFF || centralCompressed == 0xFFFFFFFF ||
        centralSize == 0xFFFFFFFF || item.localOffset == 0xFFFFFFFF) {
      return Refuse(reason, "The entry " + shown + " needs ZIP64, which is not supported.");
    }
    if (directoryStart - item.dataStart < item.compressedSize) {
      return Refuse(reason, "The data of the entry " + shown + " runs past the end of the package.");
    }
    const uint64_t largest = item.method == kMethodStored
                                 ? item.compressedSize
                                 : static_cast<uint64_t>(item.compressedSize) * kMaxDeflateRatio + 64;
    if (item.method == kMethodStored && item.size != item.compressedSize) {
      return Refuse(reason, "The stored entry " + shown + " has different stored and stated sizes.");
    }
    if (item.size > largest) {
      return Refuse(reason, "The entry " + shown + " states a size its compressed data cannot hold.");
    }
    if (item.size > kZipMaxEntrySize) return Refuse(reason, "The entry " + shown + " is too large to be read.");
    total += item.size;
    if (total > kZipMaxTotalSize) return Refuse(reason, "The entries of the package are too large to be read.");
    items.push_back(std::move(item));
  }
  // Entries may not share bytes: one compressed block counted many times
  // would inflate to far more than the package holds.
  std::vector<const ZipItem*> byOffset;
  byOffset.reserve(items.size());
  for (const ZipItem& item : items) byOffset.push_back(&item);
  std::sort(byOffset.begin(), byOffset.end(),
            [](const ZipItem* a, const ZipItem* b) { return a->localOffset < b->localOffset; });
  for (size_t i = 1; i < byOffset.size(); ++i) {
    const ZipItem* a = byOffset[i - 1];
    if (a->dataStart + a->compressedSize > byOffset[i]->localOffset) {
      return Refuse(reason, "The entries '" + a->name + "' and '" + byOffset[i]->name + "' overlap.");
    }
  }
  return true;
}

}  // namespace

// ------------------------------------------------------------- DOS times

bool FileTimeToDosDateTime(const FILETIME& time, uint16_t* dosDate, uint16_t* dosTime) {
  const uint64_t seconds = FileTimeTicks(time) / kFileTimeTicksPerSecond;
  // Any file time lies within 60000 years of 1601: its day number fits.
  int64_t secondOfDay = static_cast<int64_t>(seconds % 86400);
  int32_t year, month, day;
  DayNumberToGregorian(kDayNumberOf1601 + static_cast<int32_t>(seconds / 86400), year, month, day);
  bool ok = true;
  if (year < 1980) {
    year = 1980, month = 1, day = 1, secondOfDay = 0;
    ok = false;
  } else if (year > 2107) {
    year = 2107, month = 12, day = 31, secondOfDay = 86398;
    ok = false;
  }
  const auto hour = static_cast<uint32_t>(secondOfDay / 3600);
  const auto minute = static_cast<uint32_t>(secondOfDay / 60 % 60);
  const auto second = static_cast<uint32_t>(secondOfDay % 60);
  if (dosDate) *dosDate = static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
  if (dosTime) *dosTime = static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
  return ok;
}

bool DosDateTimeToFileTime(uint16_t dosDate, uint16_t dosTime, FILETIME* time) {
  const int32_t year = 1980 + (dosDate >> 9);
  const int32_t month = (dosDate >> 5) & 15;
  const int32_t day = dosDate & 31;
  const int64_t hour = dosTime >> 11;
  const int64_t minute = (dosTime >> 5) & 63;
  const int64_t second = (dosTime & 31) * 2;
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return false;
  if (day > GregorianMonthLength(year, month)) return false;  // 31 April and the like
  const int64_t days = GregorianToDayNumber(year, month, day) - kDayNumberOf1601;
  const int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second;
  if (time) *time = FileTimeFromTicks(static_cast<uint64_t>(seconds * kFileTimeTicksPerSecond));
  return true;
}

// ---------------------------------------------------------------- writing

uint32_t ZipPackage::WriteAll(CFileStorage& storage, TextBuffer& out) {
  // Folders listed but never entered would be left out while the package
  // still reported success.
  if (uint32_t error = storage.ReadPendingListings()) return error;
  std::vector<FileToWrite> files;
  CollectFiles(storage.Root(), files);
  if (files.size() > 0xFFFF) return err::InvalidParameter;
  // One reservation from estimates, so that entries deflate straight into
  // place without the package moving.
  int64_t packageRoom = kEndSize + 8;
  int64_t directoryRoom = 0;
  for (const FileToWrite& f : files) {
    const int64_t size = std::max<int64_t>(f.entry->size, f.entry->data.GetLength());
    packageRoom += size + size / 256 + 32 + kLocalSize + static_cast<int64_t>(f.name.size());
    directoryRoom += kCentralSize + static_cast<int64_t>(f.name.size());
  }
  packageRoom = std::min<int64_t>(packageRoom + directoryRoom, INT32_MAX / 2);
  directoryRoom = std::min<int64_t>(directoryRoom, INT32_MAX / 2);
  TextBuffer package;
  ZipWriter writer(package, static_cast<int32_t>(packageRoom), static_cast<int32_t>(directoryRoom));
  for (const FileToWrite& f : files) {
    uint32_t error = 0;
    TextBuffer* data = storage.LoadEntryData(f.entry, &error);
    if (!data) return error ? error : err::FileNotFound;
    uint16_t dosDate = 0, dosTime = 0;
    FileTimeToDosDateTime(f.entry->lastWriteTime, &dosDate, &dosTime);
    uint32_t rc = writer.Add(f.name, data->GetChars(), static_cast<size_t>(data->GetLength()), dosDate, dosTime,
                             DeflateWorkers::kShared);
    if (rc != err::Success) return rc;
  }
  writer.Finish();
  out.TakeOver(package);
  return err::Success;
}

namespace {

bool MakeSingleEntry(TextBuffer& buffer, const void* data, int32_t length, const char* name, DeflateWorkers workers,
                     BlockDeflateStream* stream) {
  if (length < 0 || (!data && length > 0)) length = 0;
  std::string entryName = name ? name : "";
  const int64_t room = static_cast<int64_t>(length) + length / 256 + 344 + 2 * static_cast<int64_t>(entryName.size());
  TextBuffer package;  // the data may lie in the buffer itself
  ZipWriter writer(package, static_cast<int32_t>(std::min<int64_t>(room, INT32_MAX / 2)), 64);
  SYSTEMTIME today = GetLocalSystemTime();
  const int year = std::clamp<int>(today.wYear, 1980, 2107);
  const auto dosDate = static_cast<uint16_t>(((year - 1980) << 9) | (today.wMonth << 5) | today.wDay);
  if (writer.Add(entryName, data, static_cast<size_t>(length), dosDate, 0, workers, stream) != err::Success) {
    buffer.Clear();
    return false;
  }
  writer.Finish();
  buffer.TakeOver(package);
  return true;
}

}  // namespace

bool MakeZipSingleEntry(TextBuffer& buffer, const void* data, int32_t length, const char* name,
                        DeflateWorkers workers) {
  return MakeSingleEntry(buffer, data, length, name, workers, nullptr);
}

bool MakeDocumentPackage(TextBuffer& buffer, const TextBuffer& xml, DeflateWorkers workers) {
  return MakeSingleEntry(buffer, xml.GetChars(), xml.GetLength(), "Data.xml", workers, nullptr);
}

bool MakeDocumentPackage(TextBuffer& buffer, const TextBuffer& xml, BlockDeflateStream& stream) {
  return MakeSingleEntry(buffer, xml.GetChars(), xml.GetLength(), "Data.xml", DeflateWorkers::kShared, &stream);
}

bool IsZipPackage(const TextBuffer& buffer) {
  return buffer.GetLength() > 3 && LoadLe32(buffer.GetBytes()) == kLocalSignature;
}

// ---------------------------------------------------------------- reading

int ZipPackage::ReadAll(CFileStorage& storage, const TextBuffer& image, std::string* reason) {
  return ReadAll(storage, image.GetBytes(), static_cast<size_t>(image.GetLength()), reason);
}

int ZipPackage::ReadAll(CFileStorage& storage, const void* image, size_t size, std::string* reason) {
  if (reason) reason->clear();
  const auto* bytes = static_cast<const uint8_t*>(image);
  std::vector<ZipItem> items;
  if (!ParseDirectory(bytes, size, items, reason)) return 0;
  if (storage.GetMode() == kStorageNone) storage.SetMemoryMode();
  for (const ZipItem& item : items) {
    std::u16string name = Utf8ToU16(item.name);
    const std::string shown = "'" + item.name + "'";
    if (PathDepth(item.name) > kZipMaxPathDepth) {
      return Refuse(reason, "The entry " + shown.substr(0, 80) + "... lies in folders nested too deep.");
    }
    if (!name.empty() && (name.back() == u'/' || name.back() == u'\\')) {
      // A folder of its own (written by other tools); it holds no data.
      if (item.size != 0) return Refuse(reason, "The folder entry " + shown + " holds data.");
      uint32_t error = 0;
      if (!storage.CreateFolderEntry(name.c_str(), &error)) {
        return Refuse(reason, "The folder entry " + shown + " cannot be made (error " + std::to_string(error) + ").");
      }
      continue;
    }
    // The data is read and checked before the entry is made, so that a
    // failing entry never leaves an empty one behind, nor spoils an earlier
    // entry of the same name.
    TextBuffer data;
    char* out = data.ResetWithCapacity(static_cast<int32_t>(item.size) + 2);
    const uint8_t* in = bytes + item.dataStart;
    if (item.method == kMethodStored) {
      if (item.size) std::memcpy(out, in, item.size);
    } else if (InflateRaw(out, item.size, in, item.compressedSize) != err::Success) {
      return Refuse(reason, "The data of the entry " + shown + " is damaged or does not have its stated size.");
    }
    if (Crc32Update(out, item.size) != item.crc) {
      return Refuse(reason, "The entry " + shown + " fails its CRC-32 check.");
    }
    uint32_t error = 0;
    StorageEntry* entry = storage.CreateEntry(name.c_str(), &error);
    if (!entry) {
      return Refuse(reason, "The entry name " + shown + " cannot be used (error " + std::to_string(error) + ").");
    }
    out[item.size] = 0;
    out[item.size + 1] = 0;
    data.AddLength(static_cast<int32_t>(item.size));
    entry->data.TakeOver(data);
    entry->size = item.size;
    entry->flags &= ~(kEntryNotLoadable | kEntryChanged);
    std::memset(entry->md5, 0, sizeof entry->md5);
    if (!DosDateTimeToFileTime(item.dosDate, item.dosTime, &entry->lastWriteTime)) {
      entry->lastWriteTime = storage.GetDefaultTime();
    }
    entry->creationTime = entry->lastWriteTime;
  }
  return 1;
}

TextBuffer* ZipPackage::GetEntryData(CFileStorage& storage, const char* name) {
  return storage.GetEntryDataUtf8(name, nullptr);
}

uint32_t ZipPackage::PutEntryData(CFileStorage& storage, const char* name, const TextBuffer& data) {
  return storage.PutFileUtf8(name, data.GetChars(), static_cast<size_t>(data.GetLength()), kPutKeepInMemory);
}

uint32_t ExtractPackageEntry(TextBuffer& buffer, const char* name, ErrorInfo& errors) {
  CFileStorage storage;
  std::string reason;
  if (!ZipPackage::ReadAll(storage, buffer, &reason)) {
    ReportError(errors, err::InvalidData,
                "Unable to decompress data - the compression format is unknown or its data is corrupted");
    errors.Detail().Clear();
    errors.Detail().AppendUtf8AsWide(reason.c_str());
    errors.Detail().TerminateWide();
    return err::InvalidData;
  }
  uint32_t error = 0;
  TextBuffer* data = storage.GetEntryDataUtf8(name, &error);
  if (!data) {
    if (!error) error = err::FileNotFound;
    ReportError(errors, error, "Unable to find file '#U' from storage", FormatArg::Utf8(name ? name : ""));
    return error;
  }
  buffer.TakeOver(*data);
  return err::Success;
}
