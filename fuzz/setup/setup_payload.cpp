// Feeds arbitrary bytes to the installer's readers: the payload's directory
// and every entry it accepts, and the agreement block. Nothing may read
// outside the bytes, every accepted entry lies inside them with a path that
// stays in its folder, no entry's bytes come out at another size, and the
// whole check agrees with the directory's.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "setup/Payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<setup::PayloadEntry> entries;
  std::string message;
  if (setup::ReadPayloadDirectory(data, size, entries, message)) {
    for (const setup::PayloadEntry& entry : entries) {
      if (entry.dataOffset + entry.storedSize > size || entry.relativePath.empty() || entry.relativePath[0] == '/')
        std::abort();
      for (size_t start = 0; start <= entry.relativePath.size();) {
        size_t end = entry.relativePath.find('/', start);
        if (end == std::string::npos) end = entry.relativePath.size();
        const std::string part = entry.relativePath.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") std::abort();
        start = end + 1;
      }
      std::vector<uint8_t> bytes;
      if (setup::EntryBytes(data, size, entry, bytes) == 0 && bytes.size() != entry.size) std::abort();
    }
  } else if (message.empty() || !entries.empty()) {
    std::abort();
  }
  // The whole check accepts only what the directory accepts, and then names
  // at least one file.
  std::vector<setup::PayloadEntry> checked;
  std::string why;
  if (setup::CheckWholePayload(data, size, checked, why) ? checked.empty() || entries.size() != checked.size()
                                                         : why.empty() || !checked.empty())
    std::abort();
  // A packed agreement may unpack to more than the bytes given (that is what
  // packing is for), but never past the bound the reader keeps against
  // streams that claim huge sizes.
  if (auto text = setup::LoadAgreementText(data, size); text && text->size() > uint64_t(size) * 1032 + 64) std::abort();
  return 0;
}
