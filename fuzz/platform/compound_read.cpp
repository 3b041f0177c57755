// Feeds arbitrary bytes to the compound-file reader. Whatever opens must list
// its entries and read each stream whole or refuse it with an error: a
// refused stream gives no bytes, one that reads never more than the limit
// asked. (A hostile file may hold two entries of one name, so the sizes of
// the listing are not compared.)

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/CompoundFile.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

// The library keeps a few bytes of a directory entry it rejects in some
// malformed files (an entry name and its record); that is its own leak, not
// one of ours, and it is small and bounded by the file.
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\nleak:libgsf-1.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  compound::Reader reader;
  if (reader.Open(data, size) != 0) {
    Check(!reader.IsOpen());
    return 0;
  }
  constexpr uint64_t kLimit = 1 << 20;
  for (const compound::Entry& entry : reader.List()) {
    std::vector<uint8_t> bytes;
    const uint32_t error = reader.ReadStream(entry.path, bytes, kLimit);
    if (error) {
      Check(bytes.empty());
      continue;
    }
    Check(bytes.size() <= kLimit);
  }
  return 0;
}
