#pragma once
// The two blocks the setup program carries after its own code: the agreement
// text and the payload of files to install, both little-endian.
//
// Agreement: int32 n. n <= 0: -n plain bytes follow. n > 0: a uint32 packed
// size follows, then a zlib stream of that size that unpacks to exactly n
// bytes.
//
// Payload: uint32 packed size and uint32 unpacked size of the directory; the
// directory as one zlib stream; zeros up to a multiple of 4 bytes (counted
// from the start of the stream); then each file's stored bytes, each padded
// to a multiple of 4. A directory entry, 4-aligned: uint32 size (0 ends the
// directory), uint32 stored size (below the size: a zlib stream; equal: the
// bytes as they are), the time as 100 ns ticks since 1601 (8 bytes), the
// relative path, zero-terminated and padded with zeros to 4. Folders in the
// path are separated by '\'; a path that begins with ':' belongs under the
// skins folder. The payload carries no file modes (see ModeForPayloadPath).
//
// Reading trusts nothing: every offset, size and path is checked against
// the directory's unpacked size and the payload's end before a single file
// is written, so a damaged directory installs nothing and a damaged file
// fails on its own with a message.
//
// Both blocks sit at the end of the setup program's file, found through a
// trailer of 40 bytes: "ZQSETUP1", then the file offsets and sizes (uint64
// each) of the payload and of the agreement.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

inline constexpr char kTrailerMagic[8] = {'Z', 'Q', 'S', 'E', 'T', 'U', 'P', '1'};
inline constexpr size_t kTrailerSize = 40;
// No entry claims more than this (the directory, and a file when unpacked).
inline constexpr uint32_t kMaxEntrySize = 1u << 30;

struct PayloadEntry {
  uint32_t size = 0;
  uint32_t storedSize = 0;
  uint64_t fileTime = 0;     // 100 ns ticks since 1601
  std::string storedPath;    // as the payload holds it
  std::string relativePath;  // checked, '/' separated, without the ':'
  bool underSkins = false;
  size_t dataOffset = 0;     // from the start of the payload
};

// The agreement text, or nothing when the block is damaged (a stream that
// does not unpack to its stated size, sizes beyond the block).
std::optional<std::string> LoadAgreementText(const uint8_t* data, size_t size);

// Reads and checks the whole directory. False, with a message for the user,
// when anything in it is inconsistent; `entries` is then empty.
bool ReadPayloadDirectory(const uint8_t* payload, size_t size, std::vector<PayloadEntry>& entries,
                          std::string& message);

// A stored path as a relative path under its folder, '/' separated; false
// for an empty path, an absolute one, a drive letter, "." or ".." parts,
// empty parts, control characters, or a name too long for a file system.
bool CheckedRelativePath(std::string_view stored, bool& underSkins, std::string& relative);

// The file's bytes: copied when stored plain, unpacked otherwise. 0, or 13
// (invalid data) when the stream does not unpack to exactly the size.
uint32_t EntryBytes(const uint8_t* payload, size_t size, const PayloadEntry& entry, std::vector<uint8_t>& out);

// The mode an installed file gets: 0555 for a program, 0444 otherwise. A
// program is a file whose name has no '.' and lies directly in the install
// folder (the editor, the uninstaller), or whose name ends in ".sh".
uint32_t ModeForPayloadPath(const std::string& relativePath, bool underSkins);

// The 100 ns ticks since 1601 as seconds and nanoseconds since 1970 (a time
// before 1970 stops there).
void UnixTimeFromTicks(uint64_t ticks, int64_t& seconds, long& nanoseconds);
uint64_t TicksFromUnixTime(int64_t seconds, long nanoseconds);

// The blocks carried by a file (the running program: /proc/self/exe). The
// file is mapped read-only for the object's life.
class AppendedBlocks {
 public:
  AppendedBlocks() = default;
  ~AppendedBlocks();
  AppendedBlocks(const AppendedBlocks&) = delete;
  AppendedBlocks& operator=(const AppendedBlocks&) = delete;

  // False, with a message, when the file cannot be read or its trailer
  // names ranges outside the file. A file without a trailer opens with no
  // blocks (nothing to install).
  bool Open(const char* path, std::string& message);
  bool HasTrailer() const { return m_hasTrailer; }
  const uint8_t* Payload() const { return m_base + m_payloadOffset; }
  size_t PayloadSize() const { return m_payloadSize; }
  const uint8_t* Agreement() const { return m_base + m_agreementOffset; }
  size_t AgreementSize() const { return m_agreementSize; }
  // The bytes before the blocks: the program alone.
  const uint8_t* Program() const { return m_base; }
  size_t ProgramSize() const { return m_programSize; }

 private:
  const uint8_t* m_base = nullptr;
  size_t m_mapped = 0;
  bool m_hasTrailer = false;
  size_t m_programSize = 0;
  size_t m_payloadOffset = 0, m_payloadSize = 0;
  size_t m_agreementOffset = 0, m_agreementSize = 0;
};

// --- writing (the packer, and tests that build payloads)

struct PackItem {
  std::string storedPath;  // '\' separated, ':' first for the skins folder
  std::vector<uint8_t> bytes;
  uint64_t fileTime = 0;
};

// The payload of the items; each file is packed at `level` (0: stored)
// and kept plain when packing does not make it smaller. Empty files are left
// out: a size of 0 ends the directory.
std::vector<uint8_t> PackPayload(const std::vector<PackItem>& items, int level);
// The agreement block: packed (n > 0) or plain (n <= 0).
std::vector<uint8_t> PackAgreement(std::string_view text, bool packed, int level);
// The program's bytes followed by the blocks and the trailer.
std::vector<uint8_t> AppendBlocks(const std::vector<uint8_t>& program, const std::vector<uint8_t>& payload,
                                  const std::vector<uint8_t>& agreement);

}  // namespace setup
