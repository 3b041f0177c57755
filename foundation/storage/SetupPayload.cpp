/*
 * Locates, checks and unpacks the blocks appended to a setup program's file, all in memory.
 * AppendedBlocks::Open maps the file and lets ReadTrailer place the blocks; LoadSetupBlocks then
 * passes the payload to CheckWholePayload, which is UnpackWholePayload with nothing kept. That
 * first validates the directory through ReadPayloadDirectory and then runs EntryBytes over its
 * entries, on the shared workers when there are any. The accessors for the blocks depend on an
 * Open that succeeded. A payload that fails its check leaves the entry list empty, so a caller
 * cannot go on with half a directory.
 */
#include "foundation/storage/SetupPayload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "foundation/services/WorkerPool.h"

namespace setup {

namespace {

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
size_t Padded4(size_t n) { return (n + 3) & ~size_t(3); }

}  // namespace

uint32_t ReadLe32(const uint8_t* p) {
  // Each byte is widened before its shift; a plain uint8_t would be promoted to int, and a high
  // p[3] shifted by 24 would reach the sign bit.
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint64_t ReadLe64(const uint8_t* p) { return uint64_t(ReadLe32(p)) | (uint64_t(ReadLe32(p + 4)) << 32); }

bool UnpackExactly(const uint8_t* data, size_t size, uint32_t expected, std::vector<uint8_t>& out) {
  // The room is exactly the stated size, so inflate can never write past it; callers bound
  // `expected` first, since this allocates it in full.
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

// Splits at either separator and joins the accepted parts with '/': ":a\b" sets underSkins and
// gives "a/b". On a refusal `relative` may still hold the parts accepted so far, so it counts only
// when the result is true.
bool CheckedRelativePath(std::string_view stored, bool& underSkins, std::string& relative) {
  underSkins = !stored.empty() && stored[0] == ':';
  if (underSkins) stored.remove_prefix(1);
  relative.clear();
  if (stored.empty()) return false;
  // A drive or a root makes the path absolute on either system.
  if (stored[0] == '\\' || stored[0] == '/') return false;
  if (stored.size() >= 2 && stored[1] == ':') return false;
  size_t start = 0;
  // The <= gives a path ending in a separator one more round with an empty part, which is refused:
  // for "a\" the second round starts at 2, the length.
  while (start <= stored.size()) {
    size_t end = stored.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = stored.size();
    const std::string_view part = stored.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || part.size() > 255) return false;
    for (char c : part) {
      // Without the cast, bytes of 0x80 and above would be negative where char is signed, and
      // UTF-8 names would be refused as control characters.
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
  const uint32_t packed = ReadLe32(payload);
  const uint32_t unpacked = ReadLe32(payload + 4);
  if (packed > size - 8 || unpacked > kMaxEntrySize) return fail("The setup data's directory lies beyond its end.");
  if (!CanUnpackTo(packed, unpacked)) return fail("The setup data's directory does not unpack to its stated size.");
  std::vector<uint8_t> dir;
  if (!UnpackExactly(payload + 8, packed, unpacked, dir))
    return fail("The setup data's directory does not unpack to its stated size.");
  // File data starts behind the padded directory: a packed size of 5 puts it at 8 + 8 = 16. This
  // may lie past the end of the payload, which is tested once an entry needs data there.
  size_t data = 8 + Padded4(packed);
  size_t at = 0;
  for (;;) {
    // `at` never exceeds `unpacked` here, because each round checks it after advancing, so the
    // subtraction cannot wrap. Only 4 bytes are required at first, as the end mark is a lone zero
    // size.
    if (unpacked - at < 4) return fail("The setup data's directory has no end.");
    const uint32_t fileSize = ReadLe32(dir.data() + at);
    if (fileSize == 0) break;
    if (unpacked - at < 16) return fail("The setup data's directory ends inside an entry.");
    PayloadEntry entry;
    entry.size = fileSize;
    entry.storedSize = ReadLe32(dir.data() + at + 4);
    entry.fileTime = ReadLe64(dir.data() + at + 8);
    const uint8_t* nameStart = dir.data() + at + 16;
    const void* zero = std::memchr(nameStart, 0, unpacked - at - 16);
    if (!zero) return fail("A path in the setup data's directory is not terminated.");
    entry.storedPath.assign(reinterpret_cast<const char*>(nameStart), static_cast<const uint8_t*>(zero) - nameStart);
    // The terminator is counted before padding: "a.txt" takes 6 bytes, padded to 8, so the next
    // entry begins 24 bytes on.
    at += 16 + Padded4(entry.storedPath.size() + 1);
    if (at > unpacked) return fail("The setup data's directory ends inside an entry.");
    if (entry.size > kMaxEntrySize) return fail("The setup data names a file too large: " + entry.storedPath);
    if (entry.storedSize == 0 || entry.storedSize > entry.size || !CanUnpackTo(entry.storedSize, entry.size))
      return fail("The setup data's entry is damaged: " + entry.storedPath);
    if (!CheckedRelativePath(entry.storedPath, entry.underSkins, entry.relativePath))
      return fail("The setup data names a path outside its folders: " + entry.storedPath);
    // `data` is compared first because padding can carry it beyond `size`, and size - data would
    // then wrap to a huge number.
    if (data > size || entry.storedSize > size - data)
      return fail("The setup data is truncated at: " + entry.storedPath);
    entry.dataOffset = data;
    data += Padded4(entry.storedSize);
    entries.push_back(std::move(entry));
  }
  return true;
}

bool CheckWholePayload(const uint8_t* payload, size_t size, std::vector<PayloadEntry>& entries, std::string& message) {
  // A budget of 0 keeps nothing, since a listed entry has at least one byte; each file is unpacked
  // into a scratch buffer and dropped.
  std::vector<std::vector<uint8_t>> unpacked;
  return UnpackWholePayload(payload, size, entries, unpacked, 0, message);
}

bool UnpackWholePayload(const uint8_t* payload, size_t size, std::vector<PayloadEntry>& entries,
                        std::vector<std::vector<uint8_t>>& unpacked, size_t keepBudget, std::string& message) {
  unpacked.clear();
  if (!payload || size == 0) {
    entries.clear();
    message = "The setup program carries no files to install.";
    return false;
  }
  if (!ReadPayloadDirectory(payload, size, entries, message)) return false;
  if (entries.empty()) {
    message = "The setup data names no file to install.";
    return false;
  }
  // Which entries are kept is settled before any is unpacked, so that it
  // does not depend on the order the workers finish in.
  std::vector<char> keep(entries.size(), 0);
  size_t kept = 0;
  // `kept` never passes the budget, so the subtraction cannot wrap. The loop stops at the first
  // entry that does not fit, even if a later one would: with a budget of 10 and sizes 6, 5, 2 only
  // the first is kept.
  for (size_t i = 0; i < entries.size() && entries[i].size <= keepBudget - kept; ++i) {
    kept += entries[i].size;
    keep[i] = 1;
  }
  unpacked.resize(entries.size());
  // One char per entry, not vector<bool>, whose packed bits would make workers race on a shared
  // byte. Each call writes only to its own index, so no lock is needed.
  std::vector<char> damaged(entries.size(), 0);
  auto unpack = [&](size_t i) {
    std::vector<uint8_t> scratch;
    std::vector<uint8_t>& out = keep[i] ? unpacked[i] : scratch;
    damaged[i] = EntryBytes(payload, size, entries[i], out) != 0;
  };
  // The scan below reads `damaged` without waiting, so it relies on all entries being done when
  // RunEach returns.
  if (WorkerPool* pool = WorkerPool::Shared()) pool->RunEach(entries.size(), unpack);
  else for (size_t i = 0; i < entries.size(); ++i) unpack(i);
  // The first damaged file in the payload's order is the one named.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!damaged[i]) continue;
    message = "The setup data of a file is damaged: " + entries[i].storedPath;
    entries.clear();
    unpacked.clear();
    return false;
  }
  return true;
}

uint32_t EntryBytes(const uint8_t* payload, size_t size, const PayloadEntry& entry, std::vector<uint8_t>& out) {
  out.clear();
  // Checked again here because the entry comes from the caller; the offset is tested first so that
  // the subtraction cannot wrap.
  if (entry.dataOffset > size || entry.storedSize > size - entry.dataOffset) return 13;
  const uint8_t* from = payload + entry.dataOffset;
  // Equal sizes mean plain bytes, to be copied without zlib; a stored size above the real one is
  // invalid.
  if (entry.storedSize >= entry.size) {
    if (entry.storedSize != entry.size) return 13;
    out.assign(from, from + entry.size);
    return 0;
  }
  return UnpackExactly(from, entry.storedSize, entry.size, out) ? 0 : 13;
}

bool ReadTrailer(const uint8_t* file, size_t fileSize, BlockRanges& ranges, std::string& message) {
  // An empty message with a false result means there is no trailer, which Open accepts; damage
  // sets the message. Text left from an earlier call would turn the first case into the second.
  message.clear();
  if (fileSize < kTrailerSize || std::memcmp(file + fileSize - kTrailerSize, kTrailerMagic, 8) != 0) return false;
  const uint8_t* t = file + fileSize - kTrailerSize + 8;
  const uint64_t po = ReadLe64(t), ps = ReadLe64(t + 8), ao = ReadLe64(t + 16), as = ReadLe64(t + 24);
  // The blocks must end where the trailer begins. Lengths are compared with the room left after
  // their offset, so that 64-bit values from the file cannot overflow a sum; po + ps is formed
  // only once both are known to fit.
  const uint64_t end = fileSize - kTrailerSize;
  // Each block lies inside the file before the trailer, the agreement after
  // the payload.
  if (po > end || ps > end - po || ao < po + ps || ao > end || as > end - ao) {
    message = "The setup program is damaged: its data lies outside the file.";
    return false;
  }
  ranges.payloadOffset = size_t(po);
  ranges.payloadSize = size_t(ps);
  ranges.agreementOffset = size_t(ao);
  ranges.agreementSize = size_t(as);
  return true;
}

bool AppendedBlocks::Open(const char* path, std::string& message, bool followLinks) {
  // State from an earlier Open is dropped first, so a failure cannot leave old ranges over a new
  // or absent mapping.
  m_map.Unmap();
  m_hasTrailer = false;
  m_ranges = {};
  const int fd = open(path, O_RDONLY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    message = "Unable to read the setup program: " + std::string(std::strerror(errno));
    return false;
  }
  fileio::FileHandle file(fd);
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
    message = "The setup program is empty or not a file.";
    return false;
  }
  if (fileio::MapReadOnly(file, size_t(st.st_size), m_map) != 0) {
    message = "Unable to read the setup program.";
    return false;
  }
  if (!ReadTrailer(m_map.Data(), m_map.Size(), m_ranges, message)) {
    m_ranges = {};
    // True for a file without a trailer: it is open, but HasTrailer stays false and callers must
    // ask.
    return message.empty();
  }
  m_hasTrailer = true;
  return true;
}

bool LoadSetupBlocks(const std::string& path, AppendedBlocks& blocks, std::string& message, bool followLinks) {
  if (!blocks.Open(path.c_str(), message, followLinks)) return false;
  if (!blocks.HasTrailer()) {
    message = "The setup program carries no files to install.";
    return false;
  }
  std::vector<PayloadEntry> entries;
  return CheckWholePayload(blocks.Payload(), blocks.PayloadSize(), entries, message);
}

bool CheckSetupProgramFile(const std::string& path, std::string& message) {
  AppendedBlocks blocks;
  return LoadSetupBlocks(path, blocks, message, false);
}

}  // namespace setup
