/*
 * Writes and reads the blocks appended to the setup program and derives the mode and times of
 * installed files. Pack compresses for both writers, while the small Put and Append helpers fix
 * the byte order and alignment. PackPayload and PackAgreement each build one block, and
 * AppendBlocks joins them to the program behind a trailer that locates both. LoadAgreementText
 * reverses PackAgreement, so a change to one layout must be made in both.
 */
#include "setup/Payload.h"

#include <zlib.h>

#include <cstring>

#include "platform/WinTypes.h"

namespace setup {

namespace {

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
// Counts from `from`, not from the start of the buffer: 13 bytes since `from` leave 13 % 4 = 1, so
// 3 zeros follow, and the outer % 4 turns a padding of 4 into none.
void PadTo4(std::vector<uint8_t>& out, size_t from) {
  out.resize(out.size() + (4 - (out.size() - from) % 4) % 4, 0);
}
// Returns an empty vector when zlib fails; PackPayload takes that as a sign to store a file plain.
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
  const int32_t n = static_cast<int32_t>(ReadLe32(data));
  if (n <= 0) {
    // Widened before negating, since the smallest int32 has no positive counterpart in 32 bits. An
    // n of 0 gives an empty text, not a failure.
    const uint64_t length = uint64_t(-int64_t(n));
    if (length > size - 4) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(data + 4), length);
    return text;
  }
  // The stated size is bounded before anything is unpacked, and the 8-byte check keeps `size - 8`
  // below from wrapping round.
  if (size < 8 || uint32_t(n) > kMaxEntrySize) return std::nullopt;
  const uint32_t packed = ReadLe32(data + 4);
  if (packed > size - 8 || !CanUnpackTo(packed, uint32_t(n))) return std::nullopt;
  std::vector<uint8_t> bytes;
  if (!UnpackExactly(data + 8, packed, uint32_t(n), bytes)) return std::nullopt;
  return std::string(bytes.begin(), bytes.end());
}

uint32_t ModeForPayloadPath(const std::string& relativePath, bool underSkins) {
  const size_t slash = relativePath.rfind('/');
  const std::string name = slash == std::string::npos ? relativePath : relativePath.substr(slash + 1);
  // The name must be longer than the suffix, so a file called just ".sh" stays 0444. This test
  // comes before the folder test, so scripts are executable in subfolders and under the skins too.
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
  // For example, 15,000,001 ticks past 1970 give 1 second and a remainder of 5,000,001 ticks,
  // which is 500,000,100 ns.
  nanoseconds = long(since % uint64_t(kFileTimeTicksPerSecond)) * 100;
}

uint64_t TicksFromUnixTime(int64_t seconds, long nanoseconds) {
  if (seconds < 0) return uint64_t(kUnixEpochAsFileTime);
  // The division drops what is below one tick: 199 ns count as 1 tick.
  return uint64_t(seconds) * uint64_t(kFileTimeTicksPerSecond) + uint64_t(nanoseconds / 100) +
         uint64_t(kUnixEpochAsFileTime);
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
    // Equal sizes in the directory thus mean the bytes are plain, because a packed file is kept
    // only when it is strictly smaller.
    if (packed.empty() || packed.size() >= item.bytes.size()) packed = item.bytes;
    PutU32(dir, uint32_t(item.bytes.size()));
    PutU32(dir, uint32_t(packed.size()));
    PutU64(dir, item.fileTime);
    // The path goes in with its closing NUL. For "a.txt" an entry is 4 + 4 + 8 + 6 = 22 bytes,
    // padded to 24.
    Append(dir, item.storedPath.c_str(), item.storedPath.size() + 1);
    PadTo4(dir, 0);
    stored.push_back(std::move(packed));
  }
  PutU32(dir, 0);
  // The directory is a zlib stream even at level 0, where only the files are stored.
  std::vector<uint8_t> packedDir = Pack(dir.data(), dir.size(), level == 0 ? 1 : level);
  std::vector<uint8_t> out;
  PutU32(out, uint32_t(packedDir.size()));
  PutU32(out, uint32_t(dir.size()));
  Append(out, packedDir.data(), packedDir.size());
  PadTo4(out, 8);
  // No offsets are recorded: the file data must follow in directory order, each padded to 4, so
  // that positions follow from the packed sizes.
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
    // The negative sign marks plain text: 5 characters are written as -5.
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
  // The trailer is the last 8 + 4 * 8 = 40 bytes. With 1000 program bytes, a payload of 200 and an
  // agreement of 50, the offsets are 1000 and 1200 and the trailer starts at 1250.
  Append(out, kTrailerMagic, 8);
  PutU64(out, payloadOffset);
  PutU64(out, payload.size());
  PutU64(out, agreementOffset);
  PutU64(out, agreement.size());
  return out;
}

}  // namespace setup
