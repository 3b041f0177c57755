#include "foundation/storage/ZipPackage.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <initializer_list>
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
constexpr uint32_t kZip64EndSignature = 0x06064B50;
constexpr size_t kZip64EndSize = 56;
constexpr uint16_t kZip64ExtraTag = 0x0001;
constexpr int32_t kZip64LocalExtraSize = 20;
constexpr uint16_t kVersion = 20;
constexpr uint16_t kVersionZip64 = 45;
constexpr uint16_t kFlagEncrypted = 0x1;
constexpr uint16_t kFlagDataDescriptor = 0x8;
constexpr uint16_t kFlagUtf8 = 0x800;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
// Deflate cannot expand a bit to more than a few hundred bytes: a stated
// size beyond this bound for its compressed size is a lie to be refused
// before anything is allocated for it.
constexpr uint64_t kMaxDeflateRatio = 1040;

uint64_t LoadLe64(const void* p) noexcept {
  const auto* b = static_cast<const uint8_t*>(p);
  return LoadLe32(b) | static_cast<uint64_t>(LoadLe32(b + 4)) << 32;
}

void StoreLe64(void* p, uint64_t v) noexcept {
  auto* b = static_cast<uint8_t*>(p);
  StoreLe32(b, static_cast<uint32_t>(v));
  StoreLe32(b + 4, static_cast<uint32_t>(v >> 32));
}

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

uint64_t g_zip64From = kZip64From;  // SetZip64ThresholdForTests

// A value of a 32-bit field, or the escape that sends the reader to the
// entry's ZIP64 extra field.
uint32_t Field32(uint64_t value, bool escaped) { return escaped ? 0xFFFFFFFF : static_cast<uint32_t>(value); }

// What the central directory needs of an entry written.
struct WrittenEntry {
  std::string name;
  uint16_t flags = 0;
  uint16_t dosDate = 0;
  uint16_t dosTime = 0;
  uint32_t crc = 0;
  uint64_t compressed = 0;
  uint64_t size = 0;
  uint64_t offset = 0;
  bool localZip64 = false;
};

// Appends to the package whatever a deflate stream passes on, within the
// bytes a package held in memory can have.
class PackageOutput final : public DeflateOutput {
 public:
  explicit PackageOutput(TextBuffer& package) : m_package(package) {}
  bool Put(const void* data, size_t size) override {
    if (size > static_cast<size_t>(INT32_MAX - 64 - m_package.GetLength())) {
      m_tooLarge = true;
      return false;
    }
    try {
      m_package.Append(data, static_cast<int32_t>(size));
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  bool TooLarge() const noexcept { return m_tooLarge; }

 private:
  TextBuffer& m_package;
  bool m_tooLarge = false;
};

// Builds a package in a buffer: the entries one after the other, then the
// central directory and the end records, written by Finish from what each
// entry recorded. Sizes and offsets from g_zip64From on go into ZIP64
// records (the local header of an entry that may reach it carries its
// sizes in a ZIP64 extra field), so that other tools read them.
class ZipWriter {
 public:
  ZipWriter(TextBuffer& package, int32_t packageRoom) : m_package(package) {
    m_package.ResetWithCapacity(std::max(packageRoom, 64));
  }

  uint32_t Add(const std::string& name, const void* data, size_t size, uint16_t dosDate, uint16_t dosTime,
              DeflateWorkers workers, BlockDeflateStream* stream = nullptr) {
    if (size > kZipMaxEntrySize) return err::FileTooLarge;
    const size_t bound = DeflateRawBound(size);
    if (uint32_t error = Begin(name, dosDate, dosTime, std::max<uint64_t>(size, bound))) return error;
    WrittenEntry& entry = m_entries.back();
    const int32_t dataAt = m_package.GetLength();
    const int64_t need = static_cast<int64_t>(bound) + 8;
    if (need > INT32_MAX - 64 - static_cast<int64_t>(dataAt)) return Abandon(err::FileTooLarge);
    m_package.EnsureRoom(static_cast<int32_t>(need));
    // The deflate data goes straight to its place behind the header.
    auto* deflateAt = m_package.GetBytes() + dataAt;
    size_t deflateSize = static_cast<size_t>(m_package.GetCapacity() - dataAt);
    static const char kNothing = 0;
    uint32_t crc = 0;
    const bool deflated = stream ? stream->Finish(data ? data : &kNothing, size, deflateAt, &deflateSize, &crc, workers)
                                 : DeflateRawWithCrc(data ? data : &kNothing, size, deflateAt, &deflateSize, &crc, workers);
    if (!deflated) return Abandon(err::OutOfMemory);
    m_package.AddLength(static_cast<int32_t>(deflateSize));
    End(entry, crc, deflateSize, size);
    return err::Success;
  }

  // An entry whose data comes in pieces (Write) and ends with EndStreamed.
  uint32_t BeginStreamed(const std::string& name, uint16_t dosDate, uint16_t dosTime, DeflateWorkers workers) {
    if (uint32_t error = Begin(name, dosDate, dosTime, kZipMaxEntrySize)) return error;
    m_output = std::make_unique<PackageOutput>(m_package);
    m_deflate = std::make_unique<DeflateWriter>(*m_output, workers);
    return err::Success;
  }
  uint32_t Write(const void* data, size_t size) {
    if (!m_deflate) return err::InvalidParameter;
    if (size > kZipMaxEntrySize - m_deflate->BytesIn()) return Abandon(err::FileTooLarge);
    if (!m_deflate->Write(data, size)) return Abandon(m_output->TooLarge() ? err::FileTooLarge : err::OutOfMemory);
    return err::Success;
  }
  uint32_t EndStreamed() {
    if (!m_deflate) return err::InvalidParameter;
    uint32_t crc = 0;
    if (!m_deflate->Finish(&crc)) return Abandon(m_output->TooLarge() ? err::FileTooLarge : err::OutOfMemory);
    End(m_entries.back(), crc, m_deflate->BytesOut(), m_deflate->BytesIn());
    m_deflate.reset();
    m_output.reset();
    return err::Success;
  }

  uint32_t Finish() {
    const uint64_t directoryOffset = static_cast<uint64_t>(m_package.GetLength());
    uint64_t room = kEndSize + kZip64EndSize + kZip64LocatorSize;
    for (const WrittenEntry& e : m_entries) room += kCentralSize + e.name.size() + 28;
    if (room > static_cast<uint64_t>(INT32_MAX - 64 - m_package.GetLength())) return err::FileTooLarge;
    for (const WrittenEntry& e : m_entries) AppendCentral(e);
    const uint64_t directorySize = static_cast<uint64_t>(m_package.GetLength()) - directoryOffset;
    const uint64_t count = m_entries.size();
    const bool zip64 = count >= std::min<uint64_t>(0xFFFF, g_zip64From) || Escaped(directorySize) ||
                       Escaped(directoryOffset);
    if (zip64) {
      const uint64_t zip64EndAt = static_cast<uint64_t>(m_package.GetLength());
      uint8_t record[kZip64EndSize + kZip64LocatorSize] = {};
      StoreLe32(record, kZip64EndSignature);
      StoreLe64(record + 4, kZip64EndSize - 12);
      StoreLe16(record + 12, kVersionZip64);
      StoreLe16(record + 14, kVersionZip64);
      StoreLe64(record + 24, count);
      StoreLe64(record + 32, count);
      StoreLe64(record + 40, directorySize);
      StoreLe64(record + 48, directoryOffset);
      uint8_t* locator = record + kZip64EndSize;
      StoreLe32(locator, kZip64LocatorSignature);
      StoreLe64(locator + 8, zip64EndAt);
      StoreLe32(locator + 16, 1);
      m_package.Append(record, sizeof record);
    }
    uint8_t end[kEndSize] = {};
    StoreLe32(end, kEndSignature);
    const uint16_t shortCount = zip64 && count >= std::min<uint64_t>(0xFFFF, g_zip64From) ? 0xFFFF
                                                                                         : static_cast<uint16_t>(count);
    StoreLe16(end + 8, shortCount);
    StoreLe16(end + 10, shortCount);
    StoreLe32(end + 12, Field32(directorySize, Escaped(directorySize)));
    StoreLe32(end + 16, Field32(directoryOffset, Escaped(directoryOffset)));
    m_package.Append(end, kEndSize);
    return err::Success;
  }

 private:
  static bool Escaped(uint64_t value) { return value >= g_zip64From; }

  // The local header, its sizes to be filled in by End; `largest` is the
  // most either size of the entry may come to.
  uint32_t Begin(const std::string& name, uint16_t dosDate, uint16_t dosTime, uint64_t largest) {
    if (name.size() > 0xFFFF) return err::InvalidParameter;
    // The reader refuses a name nested deeper than this: a package holding
    // one would be a document nobody can open again.
    if (PathDepth(name) > kZipMaxPathDepth) return err::BadPathName;
    WrittenEntry entry;
    entry.name = name;
    entry.flags = IsAscii(name) ? 0 : kFlagUtf8;
    entry.dosDate = dosDate;
    entry.dosTime = dosTime;
    entry.offset = static_cast<uint64_t>(m_package.GetLength());
    entry.localZip64 = Escaped(largest);
    const int32_t extra = entry.localZip64 ? kZip64LocalExtraSize : 0;
    const int64_t headerSize = kLocalSize + static_cast<int64_t>(name.size()) + extra;
    if (headerSize > INT32_MAX - 64 - static_cast<int64_t>(m_package.GetLength())) return err::FileTooLarge;
    uint8_t* header = reinterpret_cast<uint8_t*>(m_package.AppendRoom(static_cast<int32_t>(headerSize)));
    std::memset(header, 0, static_cast<size_t>(headerSize));
    StoreLe32(header, kLocalSignature);
    StoreLe16(header + 4, entry.localZip64 ? kVersionZip64 : kVersion);
    StoreLe16(header + 6, entry.flags);
    StoreLe16(header + 8, kMethodDeflated);
    StoreLe16(header + 10, dosTime);
    StoreLe16(header + 12, dosDate);
    StoreLe16(header + 26, static_cast<uint32_t>(name.size()));
    StoreLe16(header + 28, static_cast<uint32_t>(extra));
    std::memcpy(header + kLocalSize, name.data(), name.size());
    m_package.AddLength(static_cast<int32_t>(headerSize));
    m_entries.push_back(std::move(entry));
    return err::Success;
  }

  // The sizes and CRC known, written into the local header.
  void End(WrittenEntry& entry, uint32_t crc, uint64_t compressed, uint64_t size) {
    entry.crc = crc;
    entry.compressed = compressed;
    entry.size = size;
    uint8_t* header = m_package.GetBytes() + entry.offset;
    StoreLe32(header + 14, crc);
    StoreLe32(header + 18, Field32(compressed, entry.localZip64));
    StoreLe32(header + 22, Field32(size, entry.localZip64));
    if (entry.localZip64) {
      uint8_t* extra = header + kLocalSize + entry.name.size();
      StoreLe16(extra, kZip64ExtraTag);
      StoreLe16(extra + 2, 16);
      StoreLe64(extra + 4, size);
      StoreLe64(extra + 12, compressed);
    }
  }

  // A failed entry leaves nothing of itself in the package.
  uint32_t Abandon(uint32_t error) {
    if (!m_entries.empty()) {
      m_package.Truncate(static_cast<int32_t>(m_entries.back().offset));
      m_entries.pop_back();
    }
    m_deflate.reset();
    m_output.reset();
    return error;
  }

  void AppendCentral(const WrittenEntry& e) {
    const bool bigSize = Escaped(e.size), bigCompressed = Escaped(e.compressed), bigOffset = Escaped(e.offset);
    const int32_t extra = (bigSize || bigCompressed || bigOffset)
                              ? 4 + 8 * (int32_t{bigSize} + int32_t{bigCompressed} + int32_t{bigOffset})
                              : 0;
    const int32_t nameLength = static_cast<int32_t>(e.name.size());
    uint8_t* c = reinterpret_cast<uint8_t*>(m_package.AppendRoom(kCentralSize + nameLength + extra));
    std::memset(c, 0, kCentralSize);
    const uint16_t needed = extra || e.localZip64 ? kVersionZip64 : kVersion;
    StoreLe32(c, kCentralSignature);
    // unzip reads names made on a FAT host (the high byte 0) as OEM text even
    // when they say they are UTF-8; made on NTFS (11) they show right.
    StoreLe16(c + 4, e.flags & kFlagUtf8 ? (11u << 8) | needed : needed);
    StoreLe16(c + 6, needed);
    StoreLe16(c + 8, e.flags);
    StoreLe16(c + 10, kMethodDeflated);
    StoreLe16(c + 12, e.dosTime);
    StoreLe16(c + 14, e.dosDate);
    StoreLe32(c + 16, e.crc);
    StoreLe32(c + 20, Field32(e.compressed, bigCompressed));
    StoreLe32(c + 24, Field32(e.size, bigSize));
    StoreLe16(c + 28, static_cast<uint32_t>(nameLength));
    StoreLe16(c + 30, static_cast<uint32_t>(extra));
    StoreLe32(c + 42, Field32(e.offset, bigOffset));
    std::memcpy(c + kCentralSize, e.name.data(), e.name.size());
    uint8_t* x = c + kCentralSize + nameLength;
    if (extra) {
      StoreLe16(x, kZip64ExtraTag);
      StoreLe16(x + 2, static_cast<uint32_t>(extra - 4));
      x += 4;
      // Only the escaped fields, in this order.
      if (bigSize) StoreLe64(x, e.size), x += 8;
      if (bigCompressed) StoreLe64(x, e.compressed), x += 8;
      if (bigOffset) StoreLe64(x, e.offset);
    }
    m_package.AddLength(kCentralSize + nameLength + extra);
  }

  TextBuffer& m_package;
  std::vector<WrittenEntry> m_entries;
  std::unique_ptr<PackageOutput> m_output;
  std::unique_ptr<DeflateWriter> m_deflate;
};

struct FileToWrite {
  StorageEntry* entry;
  std::string name;
};

// The files of a tree, depth first in the listings' order. The walk keeps
// its own stack: a tree may nest folders far deeper than the thread's stack
// could follow by recursion.
void CollectFiles(const DirectoryListing& root, std::vector<FileToWrite>& out) {
  // One path is shared by every level, each knowing where its own part
  // ends: a copy of the prefix per level made a folder nested thousands
  // deep cost memory (and time) in the square of its depth.
  struct Level {
    std::vector<StorageEntry*> entries;
    size_t next = 0;
    size_t prefixLength = 0;
  };
  auto entriesOf = [](const DirectoryListing& tree) {
    std::vector<StorageEntry*> entries;
    entries.reserve(static_cast<size_t>(tree.GetCount()));
    tree.ForEach([&](StorageEntry* e) { entries.push_back(e); });
    return entries;
  };
  std::string path;
  std::vector<Level> stack;
  stack.push_back({entriesOf(root), 0, 0});
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.entries.size()) {
      stack.pop_back();
      continue;
    }
    StorageEntry* e = level.entries[level.next++];
    path.resize(level.prefixLength);
    path += U16ToUtf8(e->name);
    if (!e->IsFolder()) {
      out.push_back({e, path});
    } else if (e->folder) {
      path += '/';
      // `level` is not used past this point: the push may move it.
      stack.push_back({entriesOf(*e->folder), 0, path.size()});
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
  uint64_t compressedSize = 0;
  uint64_t size = 0;
  uint64_t localOffset = 0;
  size_t dataStart = 0;
  std::string name;
};

bool Refuse(std::string* reason, std::string text) {
  if (reason) *reason = std::move(text);
  return false;
}

uint64_t g_availableMemoryForTests = 0;

// The memory the system could give now without swapping (what
// /proc/meminfo calls available); UINT64_MAX when it does not say.
uint64_t AvailableMemory() {
  if (g_availableMemoryForTests) return g_availableMemoryForTests;
  std::ifstream info("/proc/meminfo");
  std::string key;
  uint64_t kilobytes = 0;
  std::string unit;
  while (info >> key >> kilobytes >> unit) {
    if (key == "MemAvailable:") return kilobytes * 1024;
  }
  return UINT64_MAX;
}

// The ZIP64 extra field of a header's extra block (tag 1), or null when
// there is none; *length receives its data's length. A block whose fields
// run past its end is damage.
const uint8_t* FindZip64Extra(const uint8_t* extra, size_t extraLength, size_t* length, bool* damaged) {
  *damaged = false;
  size_t at = 0;
  while (extraLength - at >= 4) {
    const uint16_t tag = LoadLe16(extra + at);
    const size_t size = LoadLe16(extra + at + 2);
    if (size > extraLength - at - 4) {
      *damaged = true;
      return nullptr;
    }
    if (tag == kZip64ExtraTag) {
      *length = size;
      return extra + at + 4;
    }
    at += 4 + size;
  }
  return nullptr;
}

// Replaces each escaped value by the next 64-bit value of the ZIP64 field,
// in the order given; false when the field is missing or too short.
bool TakeZip64Values(const uint8_t* extra, size_t extraLength, std::initializer_list<uint64_t*> values) {
  bool damaged = false;
  size_t length = 0;
  const uint8_t* field = FindZip64Extra(extra, extraLength, &length, &damaged);
  size_t at = 0;
  for (uint64_t* value : values) {
    if (!value) continue;
    if (!field || length - at < 8) return false;
    *value = LoadLe64(field + at);
    at += 8;
  }
  return !damaged;
}

// The entry name a storage looks up as `wanted`, when both are ASCII: the
// same letters in either case, either separator.
bool SameAsciiName(const std::string& name, const char* wanted) {
  const size_t length = std::strlen(wanted);
  if (name.size() != length) return false;
  for (size_t i = 0; i < length; ++i) {
    const auto fold = [](char c) {
      if (c == '\\') return '/';
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (fold(name[i]) != fold(wanted[i])) return false;
  }
  return true;
}

// Reads and checks the end records, the central directory and every local
// header; nothing is allocated for entry data here. With `only` the entry
// of that name is the one to be read, and the memory check counts it
// alone; `only` becomes null when the names cannot be told apart that
// simply (one of them is not ASCII): every entry is read then.
bool ParseDirectory(const uint8_t* image, size_t size, std::vector<ZipItem>& items, std::string* reason,
                    const char*& only) {
  if (!image || size < static_cast<size_t>(kEndSize)) return Refuse(reason, "The data is too short to be a package.");
  const size_t endAt = size - kEndSize;
  const uint8_t* end = image + endAt;
  if (LoadLe32(end) != kEndSignature) {
    return Refuse(reason, "The package does not end with its end record (a package with a comment is not read).");
  }
  if (LoadLe16(end + 4) != 0 || LoadLe16(end + 6) != 0 || LoadLe16(end + 8) != LoadLe16(end + 10)) {
    return Refuse(reason, "The package is split over several disks.");
  }
  if (LoadLe16(end + 20) != 0) return Refuse(reason, "The end record announces a comment that is not there.");
  uint64_t count = LoadLe16(end + 10);
  uint64_t directorySize = LoadLe32(end + 12);
  uint64_t directoryOffset = LoadLe32(end + 16);
  // Where the central directory ends: the classic end record, or the ZIP64
  // end record that a locator right before it places.
  size_t directoryEnd = endAt;
  const bool escaped = count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF;
  if (endAt >= kZip64LocatorSize && LoadLe32(end - kZip64LocatorSize) == kZip64LocatorSignature) {
    const uint8_t* locator = end - kZip64LocatorSize;
    const uint64_t recordAt = LoadLe64(locator + 8);
    const size_t locatorAt = endAt - kZip64LocatorSize;
    if (LoadLe32(locator + 4) != 0 || LoadLe32(locator + 16) > 1) {
      return Refuse(reason, "The package is split over several disks.");
    }
    if (recordAt > locatorAt || locatorAt - recordAt < kZip64EndSize ||
        LoadLe32(image + recordAt) != kZip64EndSignature) {
      return Refuse(reason, "The ZIP64 end record is missing or lies outside the package.");
    }
    const uint8_t* record = image + recordAt;
    // Its size counts from behind the size field; anything it announces
    // beyond the fixed fields must end where the locator begins.
    if (LoadLe64(record + 4) != locatorAt - recordAt - 12) {
      return Refuse(reason, "The ZIP64 end record does not end where its locator begins.");
    }
    if (LoadLe32(record + 16) != 0 || LoadLe32(record + 20) != 0 || LoadLe64(record + 24) != LoadLe64(record + 32)) {
      return Refuse(reason, "The package is split over several disks.");
    }
    const uint64_t count64 = LoadLe64(record + 32);
    const uint64_t size64 = LoadLe64(record + 40);
    const uint64_t offset64 = LoadLe64(record + 48);
    // The classic fields hold the escape or the same value.
    if ((count != 0xFFFF && count != count64) || (directorySize != 0xFFFFFFFF && directorySize != size64) ||
        (directoryOffset != 0xFFFFFFFF && directoryOffset != offset64)) {
      return Refuse(reason, "The ZIP64 end record and the end record disagree.");
    }
    count = count64;
    directorySize = size64;
    directoryOffset = offset64;
    directoryEnd = static_cast<size_t>(recordAt);
  } else if (escaped && (directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF)) {
    return Refuse(reason, "The end record needs a ZIP64 end record that is not there.");
  }
  if (directorySize > directoryEnd) return Refuse(reason, "The central directory is larger than the package.");
  const size_t directoryStart = directoryEnd - static_cast<size_t>(directorySize);
  if (directoryOffset != directoryStart) {
    return Refuse(reason, "The central directory is not where the end record places it.");
  }
  if (count == 0) {
    if (directorySize != 0) return Refuse(reason, "The end record counts no entry but a directory is present.");
    return true;
  }
  if (count > directorySize / kCentralSize) {
    return Refuse(reason, "The end record counts more entries than the central directory can hold.");
  }
  items.reserve(static_cast<size_t>(count));
  size_t at = directoryStart;
  for (uint64_t i = 0; i < count; ++i) {
    if (directoryEnd - at < static_cast<size_t>(kCentralSize) || LoadLe32(image + at) != kCentralSignature) {
      return Refuse(reason, "A central directory entry is missing or damaged.");
    }
    const uint8_t* c = image + at;
    ZipItem item;
    item.flags = LoadLe16(c + 8);
    item.method = LoadLe16(c + 10);
    item.dosTime = LoadLe16(c + 12);
    item.dosDate = LoadLe16(c + 14);
    const uint32_t centralCrc = LoadLe32(c + 16);
    uint64_t centralCompressed = LoadLe32(c + 20);
    uint64_t centralSize = LoadLe32(c + 24);
    const size_t centralNameLength = LoadLe16(c + 28);
    const size_t centralExtraLength = LoadLe16(c + 30);
    const size_t variable = centralNameLength + centralExtraLength + LoadLe16(c + 32);
    if (LoadLe16(c + 34) != 0) return Refuse(reason, "An entry lies on another disk.");
    item.localOffset = LoadLe32(c + 42);
    if (directoryEnd - at - kCentralSize < variable) return Refuse(reason, "A central directory entry runs past its end.");
    at += kCentralSize + variable;
    const std::string_view centralName(reinterpret_cast<const char*>(c + kCentralSize), centralNameLength);
    if (centralCompressed == 0xFFFFFFFF || centralSize == 0xFFFFFFFF || item.localOffset == 0xFFFFFFFF) {
      if (!TakeZip64Values(c + kCentralSize + centralNameLength, centralExtraLength,
                           {centralSize == 0xFFFFFFFF ? &centralSize : nullptr,
                            centralCompressed == 0xFFFFFFFF ? &centralCompressed : nullptr,
                            item.localOffset == 0xFFFFFFFF ? &item.localOffset : nullptr})) {
        return Refuse(reason, "The ZIP64 field of the entry '" + std::string(centralName) +
                                  "' in the central directory is missing or cut short.");
      }
    }

    if (item.localOffset > directoryStart || directoryStart - item.localOffset < static_cast<size_t>(kLocalSize) ||
        LoadLe32(image + item.localOffset) != kLocalSignature) {
      return Refuse(reason, "A local header is missing or lies outside the package.");
    }
    const uint8_t* local = image + item.localOffset;
    const size_t nameLength = LoadLe16(local + 26);
    const size_t extraLength = LoadLe16(local + 28);
    item.dataStart = static_cast<size_t>(item.localOffset) + kLocalSize + nameLength + extraLength;
    if (item.dataStart > directoryStart) return Refuse(reason, "A local header runs past the entry data.");
    item.name.assign(reinterpret_cast<const char*>(local + kLocalSize), nameLength);
    const std::string shown = "'" + item.name + "'";
    // The two headers of an entry carry its name twice; when they disagree
    // one of them is damaged, and neither can be trusted as the entry's name.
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
      // A local header with escaped sizes carries both in its ZIP64 field.
      if ((item.size == 0xFFFFFFFF || item.compressedSize == 0xFFFFFFFF) &&
          !TakeZip64Values(local + kLocalSize + nameLength, extraLength, {&item.size, &item.compressedSize})) {
        return Refuse(reason, "The ZIP64 field of the entry " + shown + " in its local header is missing or cut short.");
      }
    }
    if (directoryStart - item.dataStart < item.compressedSize) {
      return Refuse(reason, "The data of the entry " + shown + " runs past the end of the package.");
    }
    if (item.method == kMethodStored && item.size != item.compressedSize) {
      return Refuse(reason, "The stored entry " + shown + " has different stored and stated sizes.");
    }
    // A stated size is believed only as far as its compressed data can
    // give it: deflate's own limit always, a ratio no real text reaches for
    // a large entry, and the memory there is.
    const uint64_t largest = item.method == kMethodStored ? item.compressedSize : item.compressedSize * kMaxDeflateRatio + 64;
    if (item.size > largest) {
      return Refuse(reason, "The entry " + shown + " states a size its compressed data cannot hold.");
    }
    if (item.size > kZipRatioCheckFrom && item.size / kZipMaxLargeRatio > item.compressedSize) {
      return Refuse(reason, "The entry " + shown + " claims to expand " +
                                std::to_string(item.size / std::max<uint64_t>(item.compressedSize, 1)) +
                                " times its compressed size, more than a document does: it is not read.");
    }
    if (item.size > kZipMaxEntrySize) return Refuse(reason, "The entry " + shown + " is too large to be read.");
    items.push_back(std::move(item));
  }
  if (only && (!IsAscii(only) || !std::all_of(items.begin(), items.end(),
                                              [](const ZipItem& item) { return IsAscii(item.name); }))) {
    only = nullptr;
  }
  uint64_t total = 0;
  for (const ZipItem& item : items) {
    if (!only || SameAsciiName(item.name, only)) total += item.size;
  }
  if (total > AvailableMemory()) {
    return Refuse(reason, "The entries of the package need " + std::to_string(total >> 20) +
                              " MB, more memory than is available.");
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
  // One reservation from estimates, so that entries deflate straight into
  // place without the package moving.
  int64_t packageRoom = kEndSize + kZip64EndSize + kZip64LocatorSize + 8;
  for (const FileToWrite& f : files) {
    const int64_t size = std::max<int64_t>(f.entry->size, f.entry->data.GetLength());
    packageRoom += size + size / 256 + 32 + kLocalSize + kCentralSize + 48 + 2 * static_cast<int64_t>(f.name.size());
  }
  TextBuffer package;
  ZipWriter writer(package, static_cast<int32_t>(std::min<int64_t>(packageRoom, INT32_MAX / 2)));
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
  if (uint32_t rc = writer.Finish()) return rc;
  out.TakeOver(package);
  return err::Success;
}

namespace {

uint16_t TodayDosDate() {
  SYSTEMTIME today = GetLocalSystemTime();
  const int year = std::clamp<int>(today.wYear, 1980, 2107);
  return static_cast<uint16_t>(((year - 1980) << 9) | (today.wMonth << 5) | today.wDay);
}

bool MakeSingleEntry(TextBuffer& buffer, const void* data, int32_t length, const char* name, DeflateWorkers workers,
                     BlockDeflateStream* stream) {
  if (length < 0 || (!data && length > 0)) length = 0;
  std::string entryName = name ? name : "";
  const int64_t room = static_cast<int64_t>(length) + length / 256 + 344 + 2 * static_cast<int64_t>(entryName.size());
  TextBuffer package;  // the data may lie in the buffer itself
  ZipWriter writer(package, static_cast<int32_t>(std::min<int64_t>(room, INT32_MAX / 2)));
  if (writer.Add(entryName, data, static_cast<size_t>(length), TodayDosDate(), 0, workers, stream) != err::Success ||
      writer.Finish() != err::Success) {
    buffer.Clear();
    return false;
  }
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

struct ZipEntryStream::State {
  TextBuffer& package;
  ZipWriter writer;
  uint32_t error = 0;
  bool finished = false;
  State(TextBuffer& out, int32_t room) : package(out), writer(out, room) {}
};

ZipEntryStream::ZipEntryStream(TextBuffer& package, const char* name, DeflateWorkers workers)
    : m_state(std::make_unique<State>(package, 1 << 16)) {
  m_state->error = m_state->writer.BeginStreamed(name ? name : "", TodayDosDate(), 0, workers);
}

ZipEntryStream::~ZipEntryStream() = default;

uint32_t ZipEntryStream::Write(const void* data, size_t size) {
  State& state = *m_state;
  if (state.finished) return state.error ? state.error : err::InvalidParameter;
  if (!state.error) state.error = state.writer.Write(data, size);
  return state.error;
}

uint32_t ZipEntryStream::Finish() {
  State& state = *m_state;
  if (state.finished) return state.error ? state.error : err::InvalidParameter;
  state.finished = true;
  if (!state.error) state.error = state.writer.EndStreamed();
  if (!state.error) state.error = state.writer.Finish();
  if (state.error) state.package.Clear();
  return state.error;
}

void ZipPackage::SetAvailableMemoryForTests(uint64_t bytes) { g_availableMemoryForTests = bytes; }

uint32_t ZipEntryStream::GetError() const noexcept { return m_state->error; }

void ZipPackage::SetZip64ThresholdForTests(uint64_t from) { g_zip64From = from; }

bool IsZipPackage(const TextBuffer& buffer) {
  return buffer.GetLength() > 3 && LoadLe32(buffer.GetBytes()) == kLocalSignature;
}

// ---------------------------------------------------------------- reading

int ZipPackage::ReadAll(CFileStorage& storage, const TextBuffer& image, std::string* reason) {
  return ReadAll(storage, image.GetBytes(), static_cast<size_t>(image.GetLength()), reason);
}

namespace {

// Reads the entries of a package image into the storage: all, or with
// `only` the entry of that name (others are checked, not inflated).
int ReadEntries(CFileStorage& storage, const void* image, size_t size, std::string* reason, const char* only) {
  if (reason) reason->clear();
  const auto* bytes = static_cast<const uint8_t*>(image);
  std::vector<ZipItem> items;
  if (!ParseDirectory(bytes, size, items, reason, only)) return 0;
  if (storage.GetMode() == kStorageNone) storage.SetMemoryMode();
  for (const ZipItem& item : items) {
    if (only && !SameAsciiName(item.name, only)) continue;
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
    char* out = nullptr;
    try {
      out = data.ResetWithCapacity(static_cast<int32_t>(item.size) + 2);
    } catch (const std::bad_alloc&) {
      return Refuse(reason, "There is not enough memory to read the entry " + shown + ".");
    }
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

}  // namespace

int ZipPackage::ReadAll(CFileStorage& storage, const void* image, size_t size, std::string* reason) {
  return ReadEntries(storage, image, size, reason, nullptr);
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
  // Only the entry asked for is inflated: a package that also keeps an
  // earlier copy of the data needs no memory for that copy.
  if (!ReadEntries(storage, buffer.GetBytes(), static_cast<size_t>(buffer.GetLength()), &reason, name)) {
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
