#pragma once
// The payload a setup program carries after its own code, read and checked
// without writing anything: by the setup program before it touches an
// install folder, and by the editor before it starts a setup it downloaded.
//
// Payload: uint32 packed size and uint32 unpacked size of the directory; the
// directory as one zlib stream; zeros up to a multiple of 4 bytes (counted
// from the start of the stream); then each file's stored bytes, each padded
// to a multiple of 4. A directory entry, 4-aligned: uint32 size (0 ends the
// directory), uint32 stored size (below the size: a zlib stream; equal: the
// bytes as they are), the time as 100 ns ticks since 1601 (8 bytes), the
// relative path, zero-terminated and padded with zeros to 4. Folders in the
// path are separated by '\'; a path that begins with ':' belongs under the
// skins folder. The payload carries no file modes.
//
// Reading trusts nothing: every offset, size and path is checked against
// the directory's unpacked size and the payload's end, and every file's
// stream against its size, before a single file is written, so a damaged
// payload installs nothing and changes nothing.
//
// Both blocks sit at the end of the setup program's file, found through a
// trailer of 40 bytes: "ZQSETUP1", then the file offsets and sizes (uint64
// each) of the payload and of the agreement.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileIO.h"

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

// Reads and checks the whole directory. False, with a message for the user,
// when anything in it is inconsistent; `entries` is then empty.
bool ReadPayloadDirectory(const uint8_t* payload, size_t size, std::vector<PayloadEntry>& entries,
                          std::string& message);

// Reads and checks the whole payload: the directory and every entry's
// stream, which must unpack to exactly its size. False, with a message for
// the user, when there is no payload, it names no file, or any part of it
// is damaged; `entries` is then empty.
bool CheckWholePayload(const uint8_t* payload, size_t size, std::vector<PayloadEntry>& entries, std::string& message);

// The same check, which has to unpack every file anyway, keeping what it
// unpacked for the writer that follows so that nothing is unpacked twice:
// `unpacked[i]` holds the bytes of `entries[i]`, for the entries in order
// as long as their sizes together stay within `keepBudget` bytes; the
// entries beyond it are left empty (the writer unpacks them again with
// EntryBytes). The files are unpacked on the process's workers. False as
// CheckWholePayload is, with `entries` and `unpacked` empty.
bool UnpackWholePayload(const uint8_t* payload, size_t size, std::vector<PayloadEntry>& entries,
                        std::vector<std::vector<uint8_t>>& unpacked, size_t keepBudget, std::string& message);

// A stored path as a relative path under its folder, '/' separated; false
// for an empty path, an absolute one, a drive letter, "." or ".." parts,
// empty parts, control characters, or a name too long for a file system.
bool CheckedRelativePath(std::string_view stored, bool& underSkins, std::string& relative);

// The file's bytes: copied when stored plain, unpacked otherwise. 0, or 13
// (invalid data) when the stream does not unpack to exactly the size.
uint32_t EntryBytes(const uint8_t* payload, size_t size, const PayloadEntry& entry, std::vector<uint8_t>& out);

// Little-endian numbers and exact unpacking, shared with the blocks' reader.
uint32_t ReadLe32(const uint8_t* p);
uint64_t ReadLe64(const uint8_t* p);
// Unpacks a zlib stream that must give exactly `expected` bytes and end
// where the stored bytes end.
bool UnpackExactly(const uint8_t* data, size_t size, uint32_t expected, std::vector<uint8_t>& out);
// Whether `packed` bytes of zlib can unpack to `size` at all.
bool CanUnpackTo(uint64_t packed, uint64_t size);

// Where the blocks lie in a setup program's file of `fileSize` bytes, from
// its trailer. False without a trailer (`message` empty) or when the
// trailer names ranges outside the file (`message` says so).
struct BlockRanges {
  size_t payloadOffset = 0, payloadSize = 0;
  size_t agreementOffset = 0, agreementSize = 0;
};
bool ReadTrailer(const uint8_t* file, size_t fileSize, BlockRanges& ranges, std::string& message);

// The blocks carried by a setup program's file, which stays mapped
// read-only for the object's life.
class AppendedBlocks {
 public:
  // False, with a message, when the file cannot be read or its trailer
  // names ranges outside the file. A file without a trailer opens with no
  // blocks (nothing to install). `followLinks` false refuses a path that
  // ends in a symbolic link (a downloaded file); the setup program opens
  // itself through /proc/self/exe, which is one.
  bool Open(const char* path, std::string& message, bool followLinks = true);
  bool HasTrailer() const { return m_hasTrailer; }
  const uint8_t* Payload() const { return m_map.Data() + m_ranges.payloadOffset; }
  size_t PayloadSize() const { return m_ranges.payloadSize; }
  const uint8_t* Agreement() const { return m_map.Data() + m_ranges.agreementOffset; }
  size_t AgreementSize() const { return m_ranges.agreementSize; }
  // The bytes before the blocks: the program alone.
  const uint8_t* Program() const { return m_map.Data(); }
  size_t ProgramSize() const { return m_hasTrailer ? m_ranges.payloadOffset : m_map.Size(); }

 private:
  fileio::MappedFile m_map;
  bool m_hasTrailer = false;
  BlockRanges m_ranges;
};

// Opens a setup program's file and checks its whole payload, which must
// name at least one file. False with a message for the user otherwise.
bool LoadSetupBlocks(const std::string& path, AppendedBlocks& blocks, std::string& message, bool followLinks = true);

// The same check of a downloaded setup program: a symbolic link is refused.
bool CheckSetupProgramFile(const std::string& path, std::string& message);

}  // namespace setup
