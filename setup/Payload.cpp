#include "setup/Payload.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>

#include "platform/WinTypes.h"

namespace setup {

namespace {

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint64_t ReadU64(const uint8_t* p) { return uint64_t(ReadU32(p)) | (uint64_t(ReadU32(p + 4)) << 32); }

// Appends by resizing and copying: GCC 12 at -O3 takes the byte-wise growth
// of a fresh vector for an overflow that cannot happen.
void Append(std::vector<uint8_t>& out, const void* data, size_t size) {
  if (size == 0) return;
  const size_t at = out.size();
  out.resize(at + size);
  std::memcpy(out.data() + at, data, size);
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  Append(out, bytes, 4);
}
void PutU64(std::vector<uint8_t>& out, uint64_t v) {
  PutU32(out, uint32_t(v));
  PutU32(out, uint32_t(v >> 32));
}
void PadTo4(std::vector<uint8_t>& out, size_t from) {
  out.resize(out.size() + (4 - (out.size() - from) % 4) % 4, 0);
}
size_t Padded4(size_t n) { return (n + 3) & ~size_t(3); }

// Unpacks a zlib stream that must give exactly `expected` bytes and end
// where the stored bytes end.
bool UnpackExactly(const uint8_t* data, size_t size, uint32_t expected, std::vector<uint8_t>& out) {
  out.assign(expected, 0);
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = static_cast<uInt>(size);
  zs.next_out = out.data();
  zs.avail_out = expected;
  int rc = inflate(&zs, Z_FINISH);
  // A stream that would give more than stated stops with the room full
  // and no end reached: that is a lie about its size too.
  const bool ok = rc == Z_STREAM_END && zs.total_out == expected;
  inflateEnd(&zs);
  if (!ok) out.clear();
  return ok;
}

// Deflate gives at most about 1032 bytes for each byte of its stream: a
// size beyond that is a lie, refused before room is made for it.
bool CanUnpackTo(uint64_t packed, uint64_t size) { return size <= packed * 1032 + 64; }

std::vector<uint8_t> Pack(const uint8_t* data, size_t size, int level) {
  uLongf room = compressBound(static_cast<uLong>(size));
  std::vector<uint8_t> out(room);
  if (compress2(out.data(), &room, data, static_cast<uLong>(size), level) != Z_OK) return {};
  out.resize(room);
  return out;
}

}  // namespace

std::optional<std::string> LoadAgreementText(const uint8_t* data, size_t size) {
  if (!data || size < 4) return std::nullopt;
  const int32_t n = static_cast<int32_t>(ReadU32(data));
  if (n <= 0) {
    const uint64_t length = uint64_t(-int64_t(n));
    if (length > size - 4) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(data + 4), length);
    return text;
  }
  if (size < 8 || uint32_t(n) > kMaxEntrySize) return std::nullopt;
  const uint32_t packed = ReadU32(data + 4);
  if (packed > size - 8 || !CanUnpackTo(packed, uint32_t(n))) return std::nullopt;
  std::vector<uint8_t> bytes;
  if (!UnpackExactly(data + 8, packed, uint32_t(n), bytes)) return std::nullopt;
  return std::string(bytes.begin(), bytes.end());
}

bool CheckedRelativePath(std::string_view stored, bool& underSkins, std::string& relative) {
  underSkins = !stored.empty() && stored[0] == ':';
  if (underSkins) stored.remove_prefix(1);
  relative.clear();
  if (stored.empty()) return false;
  // A drive or a root makes the path absolute on either system.
  if (stored[0] == '\\' || stored[0] == '/') return false;
  if (stored.size() >= 2 && stored[1] == ':') return false;
  size_t start = 0;
  while (start <= stored.size()) {
    size_t end = stored.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = stored.size();
    const std::string_view part = stored.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || part.size() > 255) return false;
    for (char c : part) {
      if (static_cast<unsigned char>(c) < 0x20 || c == ':') return false;
    }
    if (!relative.empty()) relative += '/';
    relative += part;
    start = end + 1;
  }
  return relative.size() < 4096;
}

bool ReadPayloadDirectory(const uint8_t* payload, size_t size, std::vector<PayloadEntry>& entries,
                          std::string& message) {
  entries.clear();
  auto fail = [&](std::string text) {
    entries.clear();
    message = std::move(text);
    return false;
  };
  if (!payload || size < 8) return fail("The setup data is truncated.");
  const uint32_t packed = ReadU32(payload);
  const uint32_t unpacked = ReadU32(payload + 4);
  if (packed > size - 8 || unpacked > kMaxEntrySize) return fail("The setup data's directory lies beyond its end.");
  if (!CanUnpackTo(packed, unpacked)) return fail("The setup data's directory does not unpack to its stated size.");
  std::vector<uint8_t> dir;
  if (!UnpackExactly(payload + 8, packed, unpacked, dir))
    return fail("The setup data's directory does not unpack to its stated size.");
  size_t data = 8 + Padded4(packed);
  size_t at = 0;
  for (;;) {
    if (unpacked - at < 4) return fail("The setup data's directory has no end.");
    const uint32_t fileSize = ReadU32(dir.data() + at);
    if (fileSize == 0) break;
    if (unpacked - at < 16) return fail("The setup data's directory ends inside an entry.");
    PayloadEntry entry;
    entry.size = fileSize;
    entry.storedSize = ReadU32(dir.data() + at + 4);
    entry.fileTime = ReadU64(dir.data() + at + 8);
    const uint8_t* nameStart = dir.data() + at + 16;
    const void* zero = std::memchr(nameStart, 0, unpacked - at - 16);
    if (!zero) return fail("A path in the setup data's directory is not terminated.");
    entry.storedPath.assign(reinterpret_cast<const char*>(nameStart), static_cast<const uint8_t*>(zero) - nameStart);
    at += 16 + Padded4(entry.storedPath.size() + 1);
    if (at > unpacked) return fail("The setup data's directory ends inside an entry.");
    if (entry.size > kMaxEntrySize) return fail("The setup data names a file too large: " + entry.storedPath);
    if (entry.storedSize == 0 || entry.storedSize > entry.size || !CanUnpackTo(entry.storedSize, entry.size))
      return fail("The setup data's entry is damaged: " + entry.storedPath);
    if (!CheckedRelativePath(entry.storedPath, entry.underSkins, entry.relativePath))
      return fail("The setup data names a path outside its folders: " + entry.storedPath);
    if (data > size || entry.storedSize > size - data)
      return fail("The setup data is truncated at: " + entry.storedPath);
    entry.dataOffset = data;
    data += Padded4(entry.storedSize);
    entries.push_back(std::move(entry));
  }
  return true;
}

uint32_t EntryBytes(const uint8_t* payload, size_t size, const PayloadEntry& entry, std::vector<uint8_t>& out) {
  out.clear();
  if (entry.dataOffset > size || entry.storedSize > size - entry.dataOffset) return 13;
  const uint8_t* from = payload + entry.dataOffset;
  if (entry.storedSize >= entry.size) {
    if (entry.storedSize != entry.size) return 13;
    out.assign(from, from + entry.size);
    return 0;
  }
  return UnpackExactly(from, entry.storedSize, entry.size, out) ? 0 : 13;
}

uint32_t ModeForPayloadPath(const std::string& relativePath, bool underSkins) {
  const size_t slash = relativePath.rfind('/');
  const std::string name = slash == std::string::npos ? relativePath : relativePath.substr(slash + 1);
  if (name.size() > 3 && name.compare(name.size() - 3, 3, ".sh") == 0) return 0555;
  if (!underSkins && slash == std::string::npos && name.find('.') == std::string::npos) return 0555;
  return 0444;
}

void UnixTimeFromTicks(uint64_t ticks, int64_t& seconds, long& nanoseconds) {
  if (ticks < uint64_t(kUnixEpochAsFileTime)) {
    seconds = 0;
    nanoseconds = 0;
    return;
  }
  const uint64_t since = ticks - uint64_t(kUnixEpochAsFileTime);
  seconds = int64_t(since / uint64_t(kFileTimeTicksPerSecond));
  nanoseconds = long(since % uint64_t(kFileTimeTicksPerSecond)) * 100;
}

uint64_t TicksFromUnixTime(int64_t seconds, long nanoseconds) {
  if (seconds < 0) return uint64_t(kUnixEpochAsFileTime);
  return uint64_t(seconds) * uint64_t(kFileTimeTicksPerSecond) + uint64_t(nanoseconds / 100) +
         uint64_t(kUnixEpochAsFileTime);
}

AppendedBlocks::~AppendedBlocks() {
  if (m_base && m_mapped) munmap(const_cast<uint8_t*>(m_base), m_mapped);
}

bool AppendedBlocks::Open(const char* path, std::string& message) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    message = std::string("Unable to read the setup program: ") + std::strerror(errno);
    return false;
  }
  struct stat st{};
  if (fstat(fd, &st) != 0 || st.st_size <= 0) {
    close(fd);
    message = "Unable to read the setup program.";
    return false;
  }
  const size_t fileSize = size_t(st.st_size);
  void* map = mmap(nullptr, fileSize, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (map == MAP_FAILED) {
    message = "Unable to read the setup program.";
    return false;
  }
  m_base = static_cast<const uint8_t*>(map);
  m_mapped = fileSize;
  m_programSize = fileSize;
  if (fileSize < kTrailerSize || std::memcmp(m_base + fileSize - kTrailerSize, kTrailerMagic, 8) != 0) return true;
  const uint8_t* t = m_base + fileSize - kTrailerSize + 8;
  const uint64_t po = ReadU64(t), ps = ReadU64(t + 8), ao = ReadU64(t + 16), as = ReadU64(t + 24);
  const uint64_t end = fileSize - kTrailerSize;
  // Each block lies inside the file before the trailer, the agreement after
  // the payload.
  if (po > end || ps > end - po || ao < po + ps || ao > end || as > end - ao) {
    message = "The setup program is damaged: its data lies outside the file.";
    return false;
  }
  m_hasTrailer = true;
  m_programSize = size_t(po);
  m_payloadOffset = size_t(po);
  m_payloadSize = size_t(ps);
  m_agreementOffset = size_t(ao);
  m_agreementSize = size_t(as);
  return true;
}

std::vector<uint8_t> PackPayload(const std::vector<PackItem>& items, int level) {
  std::vector<uint8_t> dir;
  std::vector<std::vector<uint8_t>> stored;
  stored.reserve(items.size());
  for (const PackItem& item : items) {
    // A size of 0 ends the directory: an empty file cannot be carried.
    if (item.bytes.empty()) continue;
    std::vector<uint8_t> packed;
    if (level != 0 && !item.bytes.empty()) packed = Pack(item.bytes.data(), item.bytes.size(), level);
    if (packed.empty() || packed.size() >= item.bytes.size()) packed = item.bytes;
    PutU32(dir, uint32_t(item.bytes.size()));
    PutU32(dir, uint32_t(packed.size()));
    PutU64(dir, item.fileTime);
    Append(dir, item.storedPath.c_str(), item.storedPath.size() + 1);
    PadTo4(dir, 0);
    stored.push_back(std::move(packed));
  }
  PutU32(dir, 0);
  std::vector<uint8_t> packedDir = Pack(dir.data(), dir.size(), level == 0 ? 1 : level);
  std::vector<uint8_t> out;
  PutU32(out, uint32_t(packedDir.size()));
  PutU32(out, uint32_t(dir.size()));
  Append(out, packedDir.data(), packedDir.size());
  PadTo4(out, 8);
  for (const std::vector<uint8_t>& bytes : stored) {
    const size_t from = out.size();
    Append(out, bytes.data(), bytes.size());
    PadTo4(out, from);
  }
  return out;
}

std::vector<uint8_t> PackAgreement(std::string_view text, bool packed, int level) {
  std::vector<uint8_t> out;
  if (!packed) {
    PutU32(out, uint32_t(-int32_t(text.size())));
    Append(out, text.data(), text.size());
    return out;
  }
  const std::vector<uint8_t> stream = Pack(reinterpret_cast<const uint8_t*>(text.data()), text.size(), level);
  PutU32(out, uint32_t(text.size()));
  PutU32(out, uint32_t(stream.size()));
  Append(out, stream.data(), stream.size());
  return out;
}

std::vector<uint8_t> AppendBlocks(const std::vector<uint8_t>& program, const std::vector<uint8_t>& payload,
                                  const std::vector<uint8_t>& agreement) {
  std::vector<uint8_t> out = program;
  const uint64_t payloadOffset = out.size();
  Append(out, payload.data(), payload.size());
  const uint64_t agreementOffset = out.size();
  Append(out, agreement.data(), agreement.size());
  Append(out, kTrailerMagic, 8);
  PutU64(out, payloadOffset);
  PutU64(out, payload.size());
  PutU64(out, agreementOffset);
  PutU64(out, agreement.size());
  return out;
}

}  // namespace setup
