#pragma once
// The two blocks the setup program carries after its own code: the agreement
// text and the payload of files to install, both little-endian.
//
// Agreement: int32 n. n <= 0: -n plain bytes follow. n > 0: a uint32 packed
// size follows, then a zlib stream of that size that unpacks to exactly n
// bytes.
//
// Payload: see foundation/storage/SetupPayload.h, which reads it (the
// editor checks a downloaded setup program the same way).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/storage/SetupPayload.h"

namespace setup {

// The agreement text, or nothing when the block is damaged (a stream that
// does not unpack to its stated size, sizes beyond the block).
std::optional<std::string> LoadAgreementText(const uint8_t* data, size_t size);

// The mode an installed file gets: 0555 for a program, 0444 otherwise. A
// program is a file whose name has no '.' and lies directly in the install
// folder (the editor, the uninstaller), or whose name ends in ".sh".
uint32_t ModeForPayloadPath(const std::string& relativePath, bool underSkins);

// The 100 ns ticks since 1601 as seconds and nanoseconds since 1970 (a time
// before 1970 stops there).
void UnixTimeFromTicks(uint64_t ticks, int64_t& seconds, long& nanoseconds);
uint64_t TicksFromUnixTime(int64_t seconds, long nanoseconds);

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
