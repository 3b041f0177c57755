#pragma once
// The ZIP package: the document file (".zql", whose entry "Data.xml" holds
// the document's XML) and the other packages of the program (reports,
// collaboration files). The entries of a package live as the entries of a
// CFileStorage whose listing is in memory.
//
// Written layout (little-endian), one local header per entry:
//   0 "PK\3\4", 4 version needed 20 (45 with ZIP64), 6 flags (0; 0x800 when
//   the name is not ASCII, so that other tools read it as UTF-8), 8 method 8,
//   10 DOS time, 12 DOS date, 14 CRC-32, 18 compressed size, 22 uncompressed
//   size, 26 name length, 28 extra length (0, or 20 for a ZIP64 field of
//   both sizes), 30 the UTF-8 name, the extra field, then the raw deflate
//   data;
// then the central directory (46 bytes + name + extra per entry: "PK\1\2",
// made by 20 (0x0B14, NTFS, for a UTF-8 name), needed 20, the same flags,
// method, time, date, CRC and sizes, name length, extra length, comment,
// disk, attributes, the local header's offset at 42, the name at 46, then a
// ZIP64 field holding those of the sizes and the offset that are escaped),
// when needed the ZIP64 end record and its locator, and the 22-byte end
// record (counts, directory size and offset, no comment). Nothing follows
// it. A size, offset or count from kZip64From (0xFFFF for counts) on is
// written as the escape value 0xFFFFFFFF (0xFFFF) with the value in the
// ZIP64 records; below that the layout is the classic one.
//
// Each entry is raw deflate data at the default level (DeflateRawWithCrc):
// a small entry is deflated straight into its place in the package, a large
// one in blocks side by side on the worker threads, joined behind its
// header; the sizes and CRC-32 in the headers are those of the data written.
// ZipEntryStream makes the same bytes from data handed over in pieces.
//
// Reading checks every offset, length and count against the image before
// using it, refuses a stated size deflate data of that length cannot give,
// one past a text buffer, an entry past kZipRatioCheckFrom that claims to
// expand more than kZipMaxLargeRatio times, and entries together larger
// than the memory available, before allocating anything for them; it
// requires each entry to inflate to exactly its stated size and to match
// its CRC-32 (stored entries too), and refuses what it cannot read
// faithfully (other methods, encryption, several disks, a comment or data
// after the end record, damaged ZIP64 records, names that would leave a
// folder) with a reason.

#include <cstddef>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/storage/Compression.h"
#include "platform/WinTypes.h"

class CFileStorage;
class ErrorInfo;
class TextBuffer;

// The largest entry a package holds: the most a text buffer holds, with
// the two zero bytes that follow an entry's data.
inline constexpr uint64_t kZipMaxEntrySize = uint64_t(INT32_MAX) - 2;
// Past this size an entry must not claim to expand more than
// kZipMaxLargeRatio times its compressed data: a document's text packs
// some 10 to 30 times, a zip bomb a thousand times. Smaller entries are
// held to deflate's own limit only.
inline constexpr uint64_t kZipRatioCheckFrom = uint64_t(1) << 28;  // 256 MiB
inline constexpr uint64_t kZipMaxLargeRatio = 200;
// Sizes and offsets from here on are written as ZIP64 records.
inline constexpr uint64_t kZip64From = 0xFFFFFFFF;
// The most levels (folders and the file) an entry name of a package read
// may have; a name may otherwise nest some 32,000 folders deep.
inline constexpr size_t kZipMaxPathDepth = 128;

namespace ZipPackage {

// Writes every entry of the storage (folders walked, names joined with '/')
// as a package into `out`; 0, or 14 when compression failed, 223 when an
// entry or the package passes what a text buffer holds, 161 when an entry
// lies in folders nested deeper than kZipMaxPathDepth (the reader would
// refuse it).
uint32_t WriteAll(CFileStorage& storage, TextBuffer& out);

// Reads a package image into entries of the storage (made an in-memory
// storage when it had no kind yet): 1 on success, 0 when the image is no
// valid package; entries read before a failure stay. `reason` (when given)
// receives why the package was refused.
int ReadAll(CFileStorage& storage, const TextBuffer& image, std::string* reason = nullptr);
int ReadAll(CFileStorage& storage, const void* image, size_t size, std::string* reason = nullptr);

// The data of the entry with that UTF-8 name (a path), or null.
TextBuffer* GetEntryData(CFileStorage& storage, const char* name);
// Stores data as an entry kept in memory (PutFile with 0x400); 0 or the error.
uint32_t PutEntryData(CFileStorage& storage, const char* name, const TextBuffer& data);

// For tests: sizes, offsets and counts from `from` on are written as ZIP64
// records (kZip64From restores the default), so that the ZIP64 layout can be
// checked on small packages.
void SetZip64ThresholdForTests(uint64_t from);
// For tests: the memory the reader takes as available (0: what the system
// says).
void SetAvailableMemoryForTests(uint64_t bytes);

}  // namespace ZipPackage

// A one-entry package whose data is handed over in pieces and deflated as
// it comes, never held whole: the package holds exactly the bytes
// MakeZipSingleEntry makes of the whole data. The first error stays and
// every later call returns it: 223 (FileTooLarge) once the data passes
// kZipMaxEntrySize or the package what a text buffer holds, 14 when memory
// runs out.
class ZipEntryStream {
 public:
  ZipEntryStream(TextBuffer& package, const char* name, DeflateWorkers workers = DeflateWorkers::kShared);
  ~ZipEntryStream();
  ZipEntryStream(const ZipEntryStream&) = delete;
  ZipEntryStream& operator=(const ZipEntryStream&) = delete;

  uint32_t Write(const void* data, size_t size);
  // Ends the entry and the package (which is emptied on an error); once.
  uint32_t Finish();
  uint32_t GetError() const noexcept;

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

// The buffer holds more than 3 bytes and begins with "PK\3\4".
bool IsZipPackage(const TextBuffer& buffer);

// The buffer becomes a complete one-entry package (local header, central
// directory entry, end record) of the data under the UTF-8 name, dated with
// today's local date. False when compression failed (the buffer is then
// empty). `workers` says who deflates a large entry; the package's bytes
// are the same either way.
bool MakeZipSingleEntry(TextBuffer& buffer, const void* data, int32_t length, const char* name,
                        DeflateWorkers workers = DeflateWorkers::kShared);
// The same with the name "Data.xml".
bool MakeDocumentPackage(TextBuffer& buffer, const TextBuffer& xml, DeflateWorkers workers = DeflateWorkers::kShared);
// The same, finishing the stream the text was offered to while it was
// written (the same bytes, sooner).
bool MakeDocumentPackage(TextBuffer& buffer, const TextBuffer& xml, BlockDeflateStream& stream);

// The buffer holds a package image; it is replaced by the data of the entry
// of that name (UTF-8). 0; or 13 with "Unable to decompress data - the
// compression format is unknown or its data is corrupted" (the reason in the
// detail) when the image is no valid package; or 2 with "Unable to find
// file '#U' from storage" when the entry is missing. The buffer is left as
// it was on an error. Every entry is checked as ReadAll checks it, but only
// the one asked for is inflated (when the names are ASCII): the memory of
// the others is neither needed nor counted.
uint32_t ExtractPackageEntry(TextBuffer& buffer, const char* name, ErrorInfo& errors);

// DOS date and time of a UTC FILETIME (no conversion to local time): date
// ((year - 1980) << 9) | (month << 5) | day, time (hour << 11) |
// (minute << 5) | (second / 2). Times before 1980 give 1980-01-01 00:00:00,
// after 2107 2107-12-31 23:59:58; false then.
bool FileTimeToDosDateTime(const FILETIME& time, uint16_t* dosDate, uint16_t* dosTime);
// The FILETIME of a DOS date and time read as UTC; false for a date that
// does not exist (the time is then left as it was).
bool DosDateTimeToFileTime(uint16_t dosDate, uint16_t dosTime, FILETIME* time);
