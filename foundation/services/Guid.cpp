#include "foundation/services/Guid.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "foundation/containers/ByteOrder.h"
#include "foundation/text/Numbers.h"
#include "platform/Errors.h"

namespace {

// The kernel's random source is read here rather than through platform/
// because nothing else in the program needs random bytes; identities must
// never come from a predictable generator, so there is no fall-back to one.
uint32_t FillRandom(uint8_t* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t got = getrandom(out + done, n - done, 0);
    if (got > 0) {
      done += static_cast<size_t>(got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == ENOSYS) break;  // a kernel without the call: the device below
    return got < 0 ? err::LastError() : err::GenFailure;
  }
  if (done == n) return err::Success;

  int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return err::LastError();
  uint32_t result = err::Success;
  while (done < n) {
    ssize_t got = read(fd, out + done, n - done);
    if (got > 0) {
      done += static_cast<size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      result = got < 0 ? err::LastError() : err::ReadFault;
      break;
    }
  }
  close(fd);
  return result;
}

struct FixedKind {
  int32_t typeCode;
  uint8_t firstByte;
};

constexpr FixedKind kFixedKinds[] = {
    {200, 0x02}, {201, 0x03}, {202, 0x04}, {211, 0x05}, {230, 0x06}, {216, 0x07},
    {213, 0x08}, {214, 0x09}, {234, 0x0A}, {212, 0x0B}, {235, 0x0C}, {223, 0x10},
    {210, 0x11}, {217, 0x12}, {219, 0x13}, {220, 0x14}, {221, 0x15}, {222, 0x16},
};

// dd872c02-4b8b-11d9-8354-00c0a836451b in memory order.
constexpr uint8_t kFixedBase[16] = {0x02, 0x2C, 0x87, 0xDD, 0x8B, 0x4B, 0xD9, 0x11,
                                    0x83, 0x54, 0x00, 0xC0, 0xA8, 0x36, 0x45, 0x1B};

}  // namespace

void GuidToBytes(const GUID& guid, uint8_t out[16]) {
  StoreLe32(out, guid.Data1);
  StoreLe16(out + 4, guid.Data2);
  StoreLe16(out + 6, guid.Data3);
  std::memcpy(out + 8, guid.Data4, 8);
}

GUID GuidFromBytes(const uint8_t bytes[16]) {
  GUID guid;
  guid.Data1 = LoadLe32(bytes);
  guid.Data2 = LoadLe16(bytes + 4);
  guid.Data3 = LoadLe16(bytes + 6);
  std::memcpy(guid.Data4, bytes + 8, 8);
  return guid;
}

int32_t GuidToHex(char out[kGuidHexSize], const GUID& guid) {
  uint8_t bytes[16];
  GuidToBytes(guid, bytes);
  BytesToHex(out, bytes, 16);
  return kGuidHexLength;
}

std::string GuidToHexString(const GUID& guid) {
  char text[kGuidHexSize];
  GuidToHex(text, guid);
  return std::string(text, kGuidHexLength);
}

namespace {

// A loader that makes thousands of records gives each an identity: the
// kernel is asked for a few thousand bytes at a time, not sixteen. Each
// thread draws from a pool of its own; a forked child starts a new pool, so
// parent and child never hand out the same bytes.
constexpr size_t kRandomPoolSize = 4096;
std::atomic<uint32_t> g_forkGeneration{0};

void StartNewPoolsAfterFork() { g_forkGeneration.fetch_add(1, std::memory_order_relaxed); }

struct RandomPool {
  uint8_t bytes[kRandomPoolSize];
  size_t used = kRandomPoolSize;
  uint32_t generation = 0;
};
thread_local RandomPool t_randomPool;

uint32_t TakeRandom(uint8_t* out, size_t n) {
  static const bool watchingForks = pthread_atfork(nullptr, nullptr, &StartNewPoolsAfterFork) == 0;
  if (!watchingForks || n > kRandomPoolSize) return FillRandom(out, n);
  RandomPool& pool = t_randomPool;
  const uint32_t generation = g_forkGeneration.load(std::memory_order_relaxed);
  if (pool.generation != generation) {
    pool.used = kRandomPoolSize;
    pool.generation = generation;
  }
  if (kRandomPoolSize - pool.used < n) {
    if (const uint32_t result = FillRandom(pool.bytes, kRandomPoolSize)) return result;
    pool.used = 0;
  }
  std::memcpy(out, pool.bytes + pool.used, n);
  std::memset(pool.bytes + pool.used, 0, n);  // handed out once only
  pool.used += n;
  return err::Success;
}

}  // namespace

uint32_t NewGuid(GUID& out) {
  uint8_t bytes[16];
  uint32_t result = TakeRandom(bytes, sizeof bytes);
  if (result != err::Success) {
    out = GUID{};
    return result;
  }
  bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x40);  // version 4: high nibble of Data3
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  out = GuidFromBytes(bytes);
  return err::Success;
}

int32_t NewGuidHex(char out[kGuidHexSize]) {
  GUID guid;
  if (NewGuid(guid) != err::Success) {
    out[0] = '\0';
    return 0;
  }
  return GuidToHex(out, guid);
}

std::string NewGuidHexString() {
  char text[kGuidHexSize];
  int32_t n = NewGuidHex(text);
  return std::string(text, static_cast<size_t>(n));
}

uint32_t ParseGuidHex(GUID& out, const char* text) {
  uint8_t bytes[16];
  if (!text || !ParseHexBytes(text, bytes, sizeof bytes)) {
    out = GUID{};
    return err::InvalidData;
  }
  out = GuidFromBytes(bytes);
  return err::Success;
}

bool IsGuidHex(const char* text) {
  uint8_t bytes[16];
  return text && ParseHexBytes(text, bytes, sizeof bytes);
}

bool IsNullGuid(const void* sixteenBytes) {
  uint32_t words[4];
  std::memcpy(words, sixteenBytes, sizeof words);
  return (words[0] | words[1] | words[2] | words[3]) == 0;
}

bool FixedGuidForCode(int32_t typeCode, GUID& out) {
  for (const FixedKind& kind : kFixedKinds) {
    if (kind.typeCode != typeCode) continue;
    uint8_t bytes[16];
    std::memcpy(bytes, kFixedBase, sizeof bytes);
    bytes[0] = kind.firstByte;
    out = GuidFromBytes(bytes);
    return true;
  }
  out = GUID{};
  return false;
}

std::string FixedGuidHexForCode(int32_t typeCode) {
  GUID guid;
  if (!FixedGuidForCode(typeCode, guid)) return std::string();
  return GuidToHexString(guid);
}
