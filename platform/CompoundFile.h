#pragma once
// Compound files (structured storage): a small file system inside one file,
// made of storages (folders) and streams (files), the form of the older
// documents and of the compact save. This is the program's only door to the
// library that reads and writes them.
//
// Paths name entries below the root with "/" between the parts
// ("Storage/Stream"). A part is 1 to 31 UTF-16 units of valid UTF-8 and holds
// none of '/', '\\', ':', '!' or control characters (the format's own rules).
// Everything read from a file is checked before it is used: a stream larger
// than the caller's limit is refused before anything is allocated, a stream
// shorter than it says is an error, never a short result.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace compound {

// The eight bytes every compound file starts with.
inline constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
inline constexpr size_t kMaxNameUnits = 31;
// The largest stream read when the caller names no limit.
inline constexpr uint64_t kDefaultStreamLimit = uint64_t{512} << 20;
// The largest compound file taken in.
inline constexpr uint64_t kMaxFileSize = uint64_t{1} << 31;

// True when the bytes start with the signature.
bool HasSignature(const void* data, size_t size) noexcept;
// True when the text is a valid name of one storage or stream.
bool IsValidName(std::string_view name) noexcept;

struct Entry {
  std::string path;
  bool isStorage = false;
  uint64_t size = 0;  // streams only
};

class Reader {
 public:
  Reader();
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Takes a copy of the bytes. 0; InvalidData (13) when they are not a
  // readable compound file (the reader is then closed).
  uint32_t Open(const void* data, size_t size);
  // The same, taking the bytes over.
  uint32_t Take(std::vector<uint8_t> bytes);
  // Reads the whole file first; the errors of reading it, or of Open.
  uint32_t OpenFile(const char* nativePath);
  bool IsOpen() const noexcept;

  // Every storage and stream, each storage before what it holds.
  std::vector<Entry> List() const;
  // The whole stream at the path. FileNotFound (2) when there is none,
  // InvalidData (13) for a storage or a stream that cannot be read whole,
  // InsufficientBuffer (122) when it is larger than `limit` (nothing read),
  // InvalidName (123) for a malformed path, InvalidHandle (6) when closed.
  uint32_t ReadStream(std::string_view path, std::vector<uint8_t>& out,
                      uint64_t limit = kDefaultStreamLimit) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// One stream to write: its path and its bytes (borrowed for the call).
struct StreamSource {
  std::string path;
  const void* data = nullptr;
  size_t size = 0;
};

// A whole compound file, built in memory (the caller writes it to disk in
// one step): every stream at its path, the storages its path names made on
// the way. InvalidName (123) for a bad path or a stream whose path another
// one uses as a storage, AlreadyExists (183) for a path given twice,
// GenFailure (31) when the library fails; `out` is then empty.
uint32_t Write(const std::vector<StreamSource>& streams, std::vector<uint8_t>& out);

}  // namespace compound
