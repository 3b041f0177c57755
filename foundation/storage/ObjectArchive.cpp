/*
 * Turns graphs of objects into one contiguous block and back. A block is a header followed by one
 * root chunk, and chunks nest: a length word, a type code, then what the object's Serialize
 * transfers. The mode decides what each Transfer call does, so one Serialize routine serves
 * writing, reading and the passes that collect or replace references. Saving collects the
 * reachable objects, numbers them, writes them inside a container, then compresses and scrambles;
 * loading undoes this in reverse order. Mode, position, size and current object are shared by
 * these steps, so an archive runs one operation at a time.
 */
#include "foundation/storage/ObjectArchive.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>

#include "foundation/containers/ByteOrder.h"
#include "foundation/services/MD5.h"
#include "foundation/services/Messages.h"
#include "foundation/storage/Compression.h"
#include "foundation/storage/StreamScrambler.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "platform/Errors.h"
#include "platform/WinTypes.h"

namespace {

// The ratio no deflate stream exceeds: a compressed body that claims more is
// refused before its room is allocated.
constexpr int64_t kMaxDeflateRatio = 1032;
// Versions up to this one have the 12-byte load/save header.
constexpr uint32_t kLastShortHeaderVersion = 0x10E00;
// Magic, version and flags take 4 bytes each; the last 8 bytes hold the writer's version text in
// the file form or the process token in the memory form: 12 + 8 = 20.
constexpr int32_t kLongHeader = 20;
// Magic, version and flags alone, with no room for a version text.
constexpr int32_t kShortHeader = 12;
// Streams are read in pieces of this size, so that a length word cannot make
// the archive allocate more than the stream really holds.
constexpr size_t kStreamPiece = size_t(1) << 20;

// Used by CreateObject when the archive has no factory of its own.
std::atomic<ArchiveObjectFactory> g_factory{nullptr};
// The kind demanded of the entries of a loaded reference array when the caller names none; 0 turns
// the check off.
std::atomic<int32_t> g_listKind{0};
// The same default for the arrays nested in an array of arrays.
std::atomic<int32_t> g_nestedListKind{0};
// When set, it receives wrong-version errors in place of the message box.
std::atomic<IncorrectFileVersionHandler> g_versionHandler{nullptr};


int32_t LoadI32(const uint8_t* p) { return static_cast<int32_t>(LoadLe32(p)); }

const uint8_t* Bytes(const void* p) { return static_cast<const uint8_t*>(p); }

[[noreturn]] void Raise(int32_t code) { throw CStorageException(code); }

// Blocks come from malloc because Grow resizes them with realloc and FreeBlock releases them with
// free. A request for 0 bytes asks for 1, since malloc(0) may return null and would look like a
// failed allocation.
uint8_t* AllocateBlock(size_t n) {
  void* p = std::malloc(n > 0 ? n : 1);
  if (!p) throw std::bad_alloc();
  return static_cast<uint8_t*>(p);
}

// The token that marks memory-form blocks as this process's own: their
// chunks carry addresses that mean nothing anywhere else.
const std::array<uint8_t, 8>& ProcessToken() {
  // A function-local static is built once even when several threads arrive together, so the token
  // stays the same for the life of the process.
  static const std::array<uint8_t, 8> token = [] {
    std::array<uint8_t, 8> t{};
    std::random_device device;
    for (size_t i = 0; i < t.size(); i += 4) {
      uint32_t v = device();
      StoreLe32(t.data() + i, v);
    }
    // Never all zero, so that a zeroed header can never pass as ours.
    t[0] |= 1;
    return t;
  }();
  return token;
}

// Swaps word i with word w-1-i for i below (w-1)/2: its own inverse. The
// middle word(s) and trailing bytes stay, and fewer than 3 words stay as
// they are.
void PermuteWords(uint8_t* data, size_t n) {
  const size_t w = n / 4;
  if (w < 3) return;
  // With 5 words the limit is 2: words 0 and 4 swap, 1 and 3 swap, word 2 stays. With 6 words the
  // limit is also 2, and words 2 and 3 both stay. A second run swaps the same pairs back.
  const size_t limit = (w - 1) >> 1;
  for (size_t i = 0; i < limit; ++i) {
    // Copied bytewise, because the data need not be aligned for 32-bit access.
    uint8_t tmp[4];
    uint8_t* a = data + 4 * i;
    uint8_t* b = data + 4 * (w - 1 - i);
    std::memcpy(tmp, a, 4);
    std::memcpy(a, b, 4);
    std::memcpy(b, tmp, 4);
  }
}

// Names of the versions before the version text was stored, by bits 8-15
// of the version.
const char* const kEarlyVersionNames[] = {"1.x", "2.b2", "2.b4"};

// The container in which a saved graph's objects travel. Its array does not
// own them: the archive hands them to the caller or deletes them itself.
class ArchiveContainer final : public IArchiveObject {
 public:
  ~ArchiveContainer() override = default;
  int32_t GetTypeCode() const override { return kArchiveContainerType; }
  // The container has no data but its array, so its chunk body is just a count and the object
  // chunks. While loading a graph, this call is also what starts the two readings in
  // TransferObjectArray.
  void Serialize(CObjectArchive& archive) override { archive.TransferObjectArray(objects); }
  PtrArray objects;
};

}  // namespace

// Counts the nesting of object chunks; past the cap the data is refused.
class ArchiveNestingGuard {
 public:
  explicit ArchiveNestingGuard(CObjectArchive& archive) : m_archive(archive) {
    // The check comes before the increment: a constructor that throws gets no destructor call, so
    // a refusal must leave the depth as it was.
    if (m_archive.m_depth >= kArchiveMaxNesting) Raise(CStorageException::kCorrupted);
    ++m_archive.m_depth;
  }
  // Runs when a chunk ends normally and when an exception passes through it, so the depth stays
  // right after a failed load.
  ~ArchiveNestingGuard() { --m_archive.m_depth; }
  ArchiveNestingGuard(const ArchiveNestingGuard&) = delete;
  ArchiveNestingGuard& operator=(const ArchiveNestingGuard&) = delete;

 private:
  CObjectArchive& m_archive;
};

// ---------------------------------------------------------------------------
// Objects

IArchiveObject::~IArchiveObject() = default;
// By default an object answers to no kind beyond its type code, which CheckKind compares first.
IArchiveObject* IArchiveObject::QueryKind(int32_t) { return nullptr; }
// An object that transfers nothing still gets a valid chunk, made of the length and type fields
// alone.
void IArchiveObject::Serialize(CObjectArchive&) {}
// Asked by ReferencePass when an object has no replacement of its own.
IArchiveObject* IArchiveObject::GetReferenceSubstitute() { return nullptr; }

// Like the two setters below, this returns the previous value, so that a caller can put it back
// afterwards.
ArchiveObjectFactory SetArchiveObjectFactory(ArchiveObjectFactory factory) { return g_factory.exchange(factory); }
ArchiveObjectFactory GetArchiveObjectFactory() { return g_factory.load(); }
int32_t SetArchiveListKind(int32_t kind) { return g_listKind.exchange(kind); }
int32_t GetArchiveListKind() { return g_listKind.load(); }
int32_t SetArchiveNestedListKind(int32_t kind) { return g_nestedListKind.exchange(kind); }
int32_t GetArchiveNestedListKind() { return g_nestedListKind.load(); }

// ---------------------------------------------------------------------------
// Errors

uint32_t CStorageException::GetMessageId() const noexcept {
  // A wrong version gives 0 because it has no message of its own here. Codes without a case, such
  // as kUnknownType, share the message for corrupted data.
  switch (m_code) {
    case kInvalidHeader: return MSG_STORAGE_INVALID_HEADER;
    case kWrongVersion: return 0;
    case kEndOfFile: return MSG_STORAGE_END_OF_FILE;
    case kOutOfMemory: return MSG_STORAGE_OUT_OF_MEMORY;
    default: return MSG_STORAGE_CORRUPTED_DATA;
  }
}

const char* CStorageException::GetMessageText() const {
  uint32_t id = GetMessageId();
  // An id of 0 falls back to the invalid-header message, so a wrong version still shows a text
  // when no handler took it.
  return ::GetMessageText(id ? id : MSG_STORAGE_INVALID_HEADER);
}

const char* CStorageException::what() const noexcept {
  // The results are string literals: nothing is allocated, and the pointer outlives the exception.
  switch (m_code) {
    case kInvalidHeader: return "storage header invalid";
    case kWrongVersion: return "storage written by another format version";
    case kEndOfFile: return "premature end of storage data";
    case kOutOfMemory: return "out of memory while decompressing storage data";
    case kUnknownType: return "unknown object type in storage data";
    case kNoHeader: return "storage header missing";
    case kNoObjectTransfer: return "object transfer in a pass that moves no objects";
    default: return "storage data corrupted";
  }
}

IncorrectFileVersionHandler SetIncorrectFileVersionHandler(IncorrectFileVersionHandler handler) {
  return g_versionHandler.exchange(handler);
}

void ReportStorageException(const CStorageException& e, const char* fileName) {
  // The handler needs the version details, so a wrong-version error that carries none goes on to
  // the ordinary message.
  if (e.GetCode() == CStorageException::kWrongVersion && e.GetVersion()) {
    // Loaded once into a local, so that the pointer tested is the pointer called even if another
    // thread replaces the handler in between.
    if (IncorrectFileVersionHandler handler = g_versionHandler.load()) {
      handler(fileName ? fileName : "", *e.GetVersion());
      return;
    }
  }
  const FormatArg args[] = {FormatArg::Utf8(fileName ? fileName : ""), FormatArg::Utf8(e.GetMessageText())};
  ShowMessageV(MB_ICONERROR, MSG_STORAGE_UNABLE_TO_READ, 2, FormatArgs(args));
}

void ReportStorageException(const CStorageException& e, const char16_t* fileName) {
  // The name is converted to UTF-8 for the overload above; a null name becomes an empty one.
  std::string name = U16ToUtf8(fileName ? std::u16string_view(fileName) : std::u16string_view());
  ReportStorageException(e, name.c_str());
}

// ---------------------------------------------------------------------------
// Construction and settings

CObjectArchive::CObjectArchive() noexcept = default;

CObjectArchive::~CObjectArchive() { FreeBlock(); }

void CObjectArchive::SetFormatVersion(uint32_t version) noexcept {
  m_version = version;
  // The old format implies aligned chunks and raw integers. Other versions leave the two options
  // as they are, so code that switches to a block's version must clear them first, as SetBlock
  // does.
  if (version == kArchiveFormatOld) m_options |= kArchiveOptionAlignChunks | kArchiveOptionRawIntegers;
}

void CObjectArchive::SetFileName(const char* name) { m_fileName.AssignString(name ? name : ""); }

void CObjectArchive::SetMode(uint32_t mode) {
  // Entering a reading mode sets position and size to 0, and entering a writing mode replaces the
  // contents with a fresh header. Code that must keep the block it already holds therefore assigns
  // m_mode directly.
  m_mode = mode;
  if (mode & kArchiveReading) {
    Rewind();
  } else if (mode & kArchiveWriting) {
    WriteHeader();
  }
}

// ---------------------------------------------------------------------------
// The block

void CObjectArchive::FreeBlock() noexcept {
  // A borrowed block is only forgotten; its lender still has to free it. The header size is not
  // reset here, which PrepareBodyForReading relies on when it swaps blocks.
  if (m_owned) std::free(m_data);
  m_data = nullptr;
  m_owned = false;
  m_position = m_size = m_capacity = 0;
}

void CObjectArchive::EnsureOwned() {
  // Called before a block is changed in place, so that a borrowed one stays as its lender left it.
  // Pointers taken into the old block do not follow to the copy and must be fetched again from
  // m_data.
  if (m_owned || !m_data) return;
  uint8_t* copy = AllocateBlock(static_cast<size_t>(m_size));
  std::memcpy(copy, m_data, static_cast<size_t>(m_size));
  m_data = copy;
  m_capacity = m_size;
  m_owned = true;
}

void CObjectArchive::SetPosition(int32_t position) {
  // A position equal to the size is allowed: it is the end, with nothing left to read.
  if (position < 0 || position > m_size) Raise(CStorageException::kEndOfFile);
  m_position = position;
}

void CObjectArchive::Grow(int32_t needed) {
  // Capacity roughly triples, which keeps the number of reallocations low. The first 20-byte
  // header gives 20 + 0 + 1000 = 1020; needing 1021 bytes next gives 1021 + 2040 + 1000 = 4061.
  // The sum is done in 64 bits so that it cannot wrap.
  int64_t capacity = static_cast<int64_t>(needed) + 2 * static_cast<int64_t>(m_capacity) + 1000;
  // Positions and sizes are 32-bit signed, so capacity stops at their largest value.
  capacity = std::min<int64_t>(capacity, INT32_MAX);
  if (capacity < needed) throw std::bad_alloc();
  uint8_t* block;
  if (m_owned) {
    // The result goes to a separate variable: when realloc fails, the old block is still valid and
    // m_data must go on pointing to it.
    block = static_cast<uint8_t*>(std::realloc(m_data, static_cast<size_t>(capacity)));
    if (!block) throw std::bad_alloc();
  } else {
    // A borrowed block cannot be resized here, so its bytes move into one the archive owns and the
    // original is left alone.
    block = AllocateBlock(static_cast<size_t>(capacity));
    if (m_data && m_size > 0) std::memcpy(block, m_data, static_cast<size_t>(m_size));
  }
  m_data = block;
  m_capacity = static_cast<int32_t>(capacity);
  m_owned = true;
}

void CObjectArchive::Reserve(int32_t n) {
  // Added in 64 bits, because position plus n may exceed a 32-bit integer. A negative n counts as
  // 0.
  int64_t needed = static_cast<int64_t>(m_position) + std::max(n, 0);
  if (needed > INT32_MAX) throw std::bad_alloc();
  // A block that is not owned is replaced even when it has room, since a write must not land in
  // the lender's memory. The call may move m_data, so earlier pointers into the block go stale.
  if (!m_owned || needed > m_capacity) Grow(static_cast<int32_t>(needed));
}

void CObjectArchive::Append(const void* source, int32_t n) {
  if (n <= 0) return;
  Reserve(n);
  // A null source stands for n zero bytes.
  if (source) std::memcpy(m_data + m_position, source, static_cast<size_t>(n));
  else std::memset(m_data + m_position, 0, static_cast<size_t>(n));
  m_position += n;
  // Writing over earlier bytes leaves the size alone; it grows only when the position passes the
  // old end.
  m_size = std::max(m_size, m_position);
}

void CObjectArchive::Read(void* destination, int32_t n) {
  // Both checks come before the copy, so a refused read changes neither the destination nor the
  // position.
  if (n < 0) Raise(CStorageException::kCorrupted);
  if (n > BytesLeft()) Raise(CStorageException::kEndOfFile);
  if (n > 0) std::memcpy(destination, m_data + m_position, static_cast<size_t>(n));
  m_position += n;
}

uint8_t* CObjectArchive::ReserveAt(int32_t n) {
  n = std::max(n, 0);
  Reserve(n);
  // The pointer returned holds only until the next write that grows the block. WriteObjectChunk
  // therefore remembers an offset instead, and WriteHeader is finished with the pointer before
  // anything else is appended.
  uint8_t* p = m_data + m_position;
  // Cleared because the bytes may be left over from earlier contents, and callers count on zeros
  // for padding and unused header text.
  std::memset(p, 0, static_cast<size_t>(n));
  m_position += n;
  m_size = std::max(m_size, m_position);
  return p;
}

// The memory and its capacity are kept, so the next save can reuse them.
void CObjectArchive::Rewind() noexcept { m_position = m_size = 0; }

// No bounds check and no growth: the offset must name 4 bytes that were already reserved.
void CObjectArchive::WriteUInt32At(int32_t offset, uint32_t value) { StoreLe32(m_data + offset, value); }

void CObjectArchive::SetBlock(const void* block, size_t available, int use) {
  // Every check and the copy come before the old block is released. When this throws, the archive
  // still holds what it had, and a block offered with kTakeOwnership still belongs to the caller.
  const uint8_t* header = Bytes(block);
  CheckHeader(header, available, nullptr);
  const uint32_t version = LoadLe32(header + 4);
  const uint32_t flags = LoadLe32(header + 8);
  const bool fileForm = (flags & kArchiveFlagFileForm) != 0;
  if (m_mode == kArchiveModeReadMemory) {
    // Addresses are read back only from this process's own blocks.
    if (fileForm || available < static_cast<size_t>(kLongHeader) ||
        std::memcmp(header + 12, ProcessToken().data(), ProcessToken().size()) != 0)
      Raise(CStorageException::kInvalidHeader);
  } else if (!fileForm) {
    // Data from outside the process must carry the load/save form.
    Raise(CStorageException::kInvalidHeader);
  }
  const int32_t headerSize = HeaderSize(header);
  // CheckHeader accepts a known version after seeing 12 bytes, so the room for a long header has
  // to be checked here.
  if (available < static_cast<size_t>(headerSize)) Raise(CStorageException::kNoHeader);
  if (available < static_cast<size_t>(headerSize) + 4) Raise(CStorageException::kEndOfFile);
  const int32_t length = LoadI32(header + headerSize);
  // The one negative value whose magnitude does not fit a 32-bit integer.
  if (length == INT32_MIN) Raise(CStorageException::kCorrupted);
  // The length word has three forms. Zero is an empty archive of header plus 4 bytes. A positive
  // length counts itself: header 12 and length 40 make 52. A negative one is the packed size,
  // followed by a 4-byte original length: header 12 and length -100 make 12 + 8 + 100 = 120.
  int64_t total = headerSize + 4;
  if (length > 0) total = static_cast<int64_t>(headerSize) + length;
  else if (length < 0) total = static_cast<int64_t>(headerSize) + 8 + static_cast<int64_t>(-static_cast<int64_t>(length));
  if (total > INT32_MAX || static_cast<uint64_t>(total) > available) Raise(CStorageException::kEndOfFile);

  uint8_t* data;
  bool owned;
  if (use == kCopy) {
    // Copied before the old block is freed, since the source may lie inside it.
    data = AllocateBlock(static_cast<size_t>(total));
    std::memcpy(data, header, static_cast<size_t>(total));
    owned = true;
  } else {
    data = const_cast<uint8_t*>(header);
    owned = use == kTakeOwnership;
  }
  // When the caller hands back the archive's own block, freeing it would destroy the data about to
  // be used.
  if (data != m_data) FreeBlock();
  else owned = owned || m_owned;  // our own block, borrowed back: still ours
  m_data = data;
  m_owned = owned;
  // The size comes from the length word, so bytes beyond the archive in a larger buffer are
  // ignored.
  m_size = m_capacity = static_cast<int32_t>(total);
  m_position = headerSize;
  m_headerSize = headerSize;
  m_version = version;
  // The options of an earlier block must not leak into this one: both are cleared, then set from
  // the flags, and SetFormatVersion adds them again for the old format.
  m_options &= ~(kArchiveOptionAlignChunks | kArchiveOptionRawIntegers);
  if (flags & kArchiveFlagAligned) m_options |= kArchiveOptionAlignChunks;
  if (flags & kArchiveFlagRawIntegers) m_options |= kArchiveOptionRawIntegers;
  SetFormatVersion(version);
  // Remembered so that a later save can pass it to ScrambleBlock.
  m_scrambleVariant = static_cast<int32_t>((flags & kArchiveScrambleMask) >> kArchiveScrambleShift);
}

uint8_t* CObjectArchive::GetBlock(int use) {
  // A borrowed pointer stays the archive's and ends with its next change of block; it may be null.
  if (use == kBorrow) return m_data;
  if (!m_data || m_size <= 0) return nullptr;
  // The block itself changes hands without a copy. It came from malloc, so the new owner must
  // release it with free.
  if (use == kTakeOwnership && m_owned) {
    uint8_t* block = m_data;
    m_data = nullptr;
    m_owned = false;
    m_position = m_size = m_capacity = 0;
    return block;
  }
  uint8_t* copy = AllocateBlock(static_cast<size_t>(m_size));
  std::memcpy(copy, m_data, static_cast<size_t>(m_size));
  // Only a block the archive does not own gets here with kTakeOwnership: the caller receives a
  // copy and the archive lets go of the original.
  if (use == kTakeOwnership) FreeBlock();
  return copy;
}

// Without a block, the length is 0 whatever the size field says.
void CObjectArchive::CopyBlockTo(TextBuffer& out) const { out.Assign(m_data, m_data ? m_size : 0); }

// ---------------------------------------------------------------------------
// Header

int32_t CObjectArchive::CurrentHeaderSize() const noexcept {
  // The short header needs both the file form and an early version. The memory form takes the long
  // one at any version, because its last 8 bytes carry the process token. HeaderSize applies the
  // same rule to stored bytes.
  return (IsFileForm() && m_version <= kLastShortHeaderVersion) ? kShortHeader : kLongHeader;
}

void CObjectArchive::WriteHeader() {
  const int32_t headerSize = CurrentHeaderSize();
  m_position = m_size = 0;
  uint8_t* h = ReserveAt(headerSize);
  // The scramble bits stay 0 here, which marks the body as plain until FinishBody records a
  // variant.
  uint32_t flags = 0;
  if (IsFileForm()) flags |= kArchiveFlagFileForm;
  if (IsAligned()) flags |= kArchiveFlagAligned;
  if (IsRawIntegers()) flags |= kArchiveFlagRawIntegers;
  StoreLe32(h, kArchiveMagic);
  StoreLe32(h + 4, m_version);
  StoreLe32(h + 8, flags);
  if (headerSize == kLongHeader) {
    // At most 8 bytes of version text are copied; a shorter text is followed by the zeros that
    // ReserveAt left.
    if (IsFileForm()) std::memcpy(h + 12, kArchiveWriterVersion, std::min<size_t>(sizeof kArchiveWriterVersion, 8));
    else std::memcpy(h + 12, ProcessToken().data(), ProcessToken().size());
  }
  m_headerSize = headerSize;
}

bool CObjectArchive::CheckHeader(const void* header, size_t available, ArchiveVersionInfo* out) {
  const uint8_t* h = Bytes(header);
  // Twelve bytes are enough to judge magic and version. An archive of a readable version gives
  // true; for another version the caller either passes a place for the details and gets false, or
  // passes null and gets an exception.
  if (!h || available < static_cast<size_t>(kShortHeader)) Raise(CStorageException::kNoHeader);
  if (LoadLe32(h) != kArchiveMagic) Raise(CStorageException::kInvalidHeader);
  const uint32_t version = LoadLe32(h + 4);
  if (version == kArchiveFormatCurrent || version == kArchiveFormatOld) return true;
  ArchiveVersionInfo info;
  info.version = version;
  if (version > kLastShortHeaderVersion) {
    // Only versions past the short-header limit store a text, so only they need the longer header
    // here.
    if (available < static_cast<size_t>(kLongHeader)) Raise(CStorageException::kNoHeader);
    // Only printable bytes of the stored text are shown.
    size_t n = 0;
    // Stops at a zero or after 8 bytes, as the text need not be terminated. The bytes 'A', 0x07,
    // 'B', 0 give "A?B".
    for (size_t i = 0; i < 8 && h[12 + i]; ++i) {
      uint8_t c = h[12 + i];
      info.text[n++] = (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    info.text[n] = 0;
  } else {
    // Version 0x10200 gives index 2 and the name "2.b4". Version 0x10900 gives 9, which is past
    // the table, so it is shown as the number "0x10900".
    const uint32_t index = (version >> 8) & 0xFF;
    std::string name;
    if (index < std::size(kEarlyVersionNames)) {
      name = kEarlyVersionNames[index];
    } else {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%X", version);
      name = hex;
    }
    std::memcpy(info.text, name.c_str(), std::min(name.size() + 1, sizeof info.text));
    // Terminates the text even when the name had to be cut to fit.
    info.text[sizeof info.text - 1] = 0;
  }
  if (!out) throw CStorageException(CStorageException::kWrongVersion, info);
  *out = info;
  return false;
}

int32_t CObjectArchive::HeaderSize(const void* header) {
  // Reads the first 12 bytes without a check, so the caller must have made sure they are there.
  const uint8_t* h = Bytes(header);
  const uint32_t flags = LoadLe32(h + 8);
  const uint32_t version = LoadLe32(h + 4);
  return ((flags & kArchiveFlagFileForm) && version <= kLastShortHeaderVersion) ? kShortHeader : kLongHeader;
}

int64_t CObjectArchive::ArchiveSize(const void* header) {
  const uint8_t* h = Bytes(header);
  // No size is passed in, so the caller must supply a complete header and length word. The result
  // is 0 for null, a foreign magic, an empty archive, or a total beyond 32 bits.
  if (!h || LoadLe32(h) != kArchiveMagic) return 0;
  const int32_t headerSize = HeaderSize(h);
  const int32_t length = LoadI32(h + headerSize);
  if (length == 0 || length == INT32_MIN) return 0;
  // The same sum as in SetBlock: header 12 with length 40 gives 52, with length -100 gives 120.
  int64_t total = length > 0 ? static_cast<int64_t>(headerSize) + length
                             : static_cast<int64_t>(headerSize) + 8 - static_cast<int64_t>(length);
  return total > INT32_MAX ? 0 : total;
}

uint8_t* CObjectArchive::CopyArchive(const void* header) {
  const int64_t size = ArchiveSize(header);
  // An empty archive has size 0 and so also yields null. Otherwise the caller owns the copy and
  // releases it with free.
  if (size <= 0) return nullptr;
  uint8_t* copy = AllocateBlock(static_cast<size_t>(size));
  std::memcpy(copy, header, static_cast<size_t>(size));
  return copy;
}

bool CObjectArchive::EqualArchives(const void* a, const void* b) {
  const int64_t sa = ArchiveSize(a);
  const int64_t sb = ArchiveSize(b);
  // Two blocks that both have size 0 count as equal, a null pointer and an empty archive included.
  return sa == sb && (sa == 0 || std::memcmp(a, b, static_cast<size_t>(sa)) == 0);
}

bool CObjectArchive::EqualBodies(const void* a, const void* b) {
  const int64_t sa = ArchiveSize(a);
  const int64_t sb = ArchiveSize(b);
  if (sa == 0 || sb == 0) return sa == sb;
  const int32_t ha = HeaderSize(a);
  const int32_t hb = HeaderSize(b);
  // The header sizes are taken off first, so a 12-byte and a 20-byte header over the same 40 bytes
  // of body still match. The stored bytes are compared, compressed or scrambled as they are, not
  // the objects they describe.
  if (sa - ha != sb - hb) return false;
  return std::memcmp(Bytes(a) + ha, Bytes(b) + hb, static_cast<size_t>(sa - ha)) == 0;
}

uint32_t CObjectArchive::HashBody(const void* header) {
  const int64_t size = ArchiveSize(header);
  uint32_t h = 0;
  if (size > 0) {
    const uint8_t* p = Bytes(header);
    for (int64_t i = HeaderSize(header); i < size; ++i) {
      // Zero bytes are skipped, and overflow wraps as unsigned arithmetic does. The bytes 1, 0, 2
      // give 1, then 1 * 33 + 2 = 35. Bodies that EqualBodies finds equal hash alike, whatever
      // their headers say.
      if (p[i]) h = h * 33 + p[i];
    }
  }
  // The fixed bit keeps the result from being 0, even for an empty archive.
  return h | 0x10000000u;
}

// ---------------------------------------------------------------------------
// Integers and counts

void CObjectArchive::WriteCount(uint32_t value) {
  uint8_t bytes[4];
  if (IsRawIntegers()) {
    StoreLe32(bytes, value);
    Append(bytes, 4);
    return;
  }
  const int32_t n = StorePackedCount(bytes, value);
  // A result of 0 is taken to mean that the packed form cannot hold the value; storing nothing
  // would shift everything read after it.
  if (n == 0) Raise(CStorageException::kCorrupted);
  Append(bytes, n);
}

uint32_t CObjectArchive::ReadPacked() {
  // The choice must match the writer's, which is why the header flags record it and SetBlock
  // restores it before anything is read.
  if (IsRawIntegers()) {
    uint8_t bytes[4];
    Read(bytes, 4);
    return LoadLe32(bytes);
  }
  uint32_t value = 0;
  const int32_t n = LoadPackedCount(m_data + m_position, BytesLeft(), value);
  // No bytes used means no whole count was found in what is left.
  if (n == 0) Raise(CStorageException::kEndOfFile);
  m_position += n;
  return value;
}

uint32_t CObjectArchive::ReadCount(int32_t minBytesPerItem, uint32_t maxValue) {
  const uint32_t value = ReadPacked();
  // Callers pass the largest count they can handle, so the value can be converted to a signed
  // integer afterwards.
  if (value > maxValue) Raise(CStorageException::kCorrupted);
  // Every item takes bytes of its own: a count the bytes left cannot hold is
  // refused before anything is allocated for it.
  if (minBytesPerItem > 0 && value > static_cast<uint32_t>(BytesLeft() / minBytesPerItem))
    Raise(CStorageException::kEndOfFile);
  return value;
}

void CObjectArchive::WritePointer(const void* p) {
  // Stored in the machine's own size and byte order, which is enough because the memory form is
  // read back only in the process that wrote it.
  const uintptr_t v = reinterpret_cast<uintptr_t>(p);
  Append(&v, static_cast<int32_t>(sizeof v));
}

void* CObjectArchive::ReadPointer() {
  uintptr_t v = 0;
  Read(&v, static_cast<int32_t>(sizeof v));
  return reinterpret_cast<void*>(v);
}

// ---------------------------------------------------------------------------
// Plain transfers

void CObjectArchive::Transfer(void* data, int32_t n) {
  if (n < 0) Raise(CStorageException::kCorrupted);
  // When the archive neither writes nor reads, the data stays as it is, so a Serialize routine can
  // run in the reference passes without touching plain fields.
  if (IsWriting()) Append(data, n);
  else if (IsReading()) Read(data, n);
}

void CObjectArchive::TransferUInt8(uint8_t& value) { Transfer(&value, 1); }

void CObjectArchive::TransferUInt32(uint32_t& value) {
  uint8_t bytes[4];
  if (IsWriting()) {
    // Stored in little-endian order, so the bytes do not depend on the machine.
    StoreLe32(bytes, value);
    Append(bytes, 4);
  } else if (IsReading()) {
    Read(bytes, 4);
    value = LoadLe32(bytes);
  }
}

void CObjectArchive::TransferInt32(int32_t& value) {
  // The conversion keeps the bit pattern: -1 travels as 0xFFFFFFFF and comes back as -1.
  uint32_t v = static_cast<uint32_t>(value);
  TransferUInt32(v);
  // Writing only reads the field: another thread may be saving it too.
  if (IsReading()) value = static_cast<int32_t>(v);
}

void CObjectArchive::TransferInt(int32_t& value) {
  if (IsWriting()) {
    // The packed form has no negative numbers; writing one would store
    // another value.
    if (value < 0 && !IsRawIntegers()) Raise(CStorageException::kCorrupted);
    WriteCount(static_cast<uint32_t>(value));
  } else if (IsReading()) {
    value = static_cast<int32_t>(ReadPacked());
  }
}

void CObjectArchive::TransferText(TextBuffer& text) {
  if (IsWriting()) {
    const int32_t n = text.GetLength();
    // The count goes first and no terminator follows, so a text may contain zero bytes.
    WriteCount(static_cast<uint32_t>(n));
    Append(text.GetChars(), n);
  } else if (IsReading()) {
    // At one byte per item, a length beyond the bytes left is refused, so the copy below stays
    // inside the block, and inside the current chunk.
    const uint32_t n = ReadCount(1, INT32_MAX);
    if (n == 0) {
      text.Clear();
      return;
    }
    text.Assign(m_data + m_position, static_cast<int32_t>(n));
    m_position += static_cast<int32_t>(n);
    // Most texts are read as packed texts, in place: one that says UTF-16
    // must find a whole zero unit after its bytes, or its reader runs past
    // the buffer. Damaged data gets the zeros it lacks after the counted
    // bytes, which stay as they were read (a caller that checks the form
    // still finds it broken).
    const int32_t length = static_cast<int32_t>(n);
    if (static_cast<uint8_t>(text.GetChars()[0]) == kPackedWide && PackedTextSizeIn(text.GetChars(), length) < 0) {
      // Three zeros contain a whole two-byte zero unit whether it starts at an even or an odd
      // place.
      text.AppendByteRepeated(0, 3);
      text.Truncate(length);
    }
  }
}

void CObjectArchive::TransferTextAnsi(TextBuffer& packedText) {
  if (IsWriting()) WriteTextAnsi(GetPacked(packedText));
  else if (IsReading()) ReadTextAnsi(packedText);
}

void CObjectArchive::WriteTextAnsi(const char* packedText) {
  if (!IsWriting()) return;
  std::string ansi;
  // A null or empty text still writes its length, as a single 0 byte.
  if (!IsPackedTextNullOrEmpty(packedText)) {
    // Two bytes per UTF-16 unit hold any ANSI form, double-byte pages too.
    const int32_t room = PackedTextDecodedSize(packedText) + 1;
    std::string converted(static_cast<size_t>(room), '\0');
    PackedTextToAnsi(converted.data(), room, packedText);
    // The buffer was sized for the worst case; this cuts it at the terminator that the conversion
    // wrote.
    converted.resize(std::strlen(converted.c_str()));
    // Line ends become CR LF; the text stops before a character that would
    // pass the limit, never inside a line end or a double-byte character.
    for (size_t i = 0; i < converted.size();) {
      const char c = converted[i];
      std::string piece;
      size_t step = 1;
      // A lone CR, a lone LF and a CR LF pair each become one CR LF. The pair is consumed in two
      // steps at once, otherwise its LF would give a second line end.
      if (c == '\r' || c == '\n') {
        piece = "\r\n";
        if (c == '\r' && i + 1 < converted.size() && converted[i + 1] == '\n') step = 2;
      } else if (IsAnsiLeadByte(static_cast<uint8_t>(c)) && i + 1 < converted.size()) {
        // Both bytes go together, so the limit below cannot split the character and its second
        // byte is never examined on its own.
        piece.assign(converted, i, 2);
        step = 2;
      } else {
        piece.assign(1, c);
      }
      if (ansi.size() + piece.size() > static_cast<size_t>(kArchiveMaxAnsiText)) break;
      ansi += piece;
      i += step;
    }
  }
  const int32_t n = static_cast<int32_t>(ansi.size());
  uint8_t length[2];
  // Lengths under 128 take one byte. Longer ones take two, the high part first with the top bit
  // set: 300 becomes 0x81 0x2C, and ReadTextAnsi gets (1 << 8) | 44 = 300 back.
  if (n < 128) {
    length[0] = static_cast<uint8_t>(n);
    Append(length, 1);
  } else {
    length[0] = static_cast<uint8_t>(0x80 | (n >> 8));
    length[1] = static_cast<uint8_t>(n);
    Append(length, 2);
  }
  Append(ansi.data(), n);
}

void CObjectArchive::ReadTextAnsi(TextBuffer& packedText) {
  if (!IsReading()) return;
  uint8_t first = 0;
  Read(&first, 1);
  int32_t n = first;
  if (first & 0x80) {
    uint8_t second = 0;
    Read(&second, 1);
    n = ((first & 0x7F) << 8) | second;
    if (n > kArchiveMaxAnsiText) Raise(CStorageException::kCorrupted);
  }
  // Checked before the string is built straight from the block, because that bypasses Read and its
  // own check.
  if (n > BytesLeft()) Raise(CStorageException::kEndOfFile);
  std::string ansi(reinterpret_cast<const char*>(m_data + m_position), static_cast<size_t>(n));
  m_position += n;
  // The text ends at the first zero byte, but the position has already moved past the full stored
  // length, so what follows is still read from the right place.
  ansi.resize(std::strlen(ansi.c_str()));
  // Bytes below 0x80 need no code page and take the direct route; anything else is converted from
  // ANSI.
  bool ascii = std::all_of(ansi.begin(), ansi.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
  if (ascii) {
    SetPackedFrom8Bit(packedText, ansi.c_str());
  } else {
    // The conversion appends, so the previous text has to go first.
    packedText.Clear();
    AppendPackedFromAnsi(packedText, ansi.c_str());
  }
}

void CObjectArchive::WriteString(const char* text) {
  if (!IsWriting()) return;
  // Null is written as an empty string and reads back as one.
  const char* s = text ? text : "";
  const size_t n = std::strlen(s);
  // The terminator is written too, so the length plus 1 must still fit a 32-bit integer.
  if (n >= static_cast<size_t>(INT32_MAX)) throw std::bad_alloc();
  Append(s, static_cast<int32_t>(n) + 1);
}

void CObjectArchive::ReadString(TextBuffer& text) {
  if (!IsReading()) return;
  const int32_t left = BytesLeft();
  // The search stops at the end of the readable bytes, so a missing terminator is reported instead
  // of being looked for beyond the block.
  const void* end = left > 0 ? std::memchr(m_data + m_position, 0, static_cast<size_t>(left)) : nullptr;
  if (!end) Raise(CStorageException::kEndOfFile);
  const int32_t n = static_cast<int32_t>(static_cast<const uint8_t*>(end) - (m_data + m_position));
  text.Assign(m_data + m_position, n);
  text.CStr();
  // Steps over the terminator as well: for "ab" the text gets 2 bytes and the position moves by 3.
  m_position += n + 1;
}

// ---------------------------------------------------------------------------
// Objects

IArchiveObject* CObjectArchive::CreateObject(int32_t typeCode) const {
  // The archive's own factory takes precedence over the global one.
  ArchiveObjectFactory factory = m_factory ? m_factory : g_factory.load();
  IArchiveObject* object = factory ? factory(typeCode) : nullptr;
  if (!object) Raise(CStorageException::kUnknownType);
  // An object of another type would read the chunk by the wrong layout. Nobody else holds it yet,
  // so it is deleted here.
  if (object->GetTypeCode() != typeCode) {
    delete object;
    Raise(CStorageException::kCorrupted);
  }
  return object;
}

int32_t CObjectArchive::MinimumChunk() const noexcept {
  // The fixed fields of a chunk: 4 for the length and 4 for the type, plus the address in the
  // memory form (16 in all with 8-byte pointers); 4 + 4 in the old format; 4 + 1 in the current
  // one. ReadCount uses it to bound the number of objects.
  if (IsMemoryForm()) return 8 + static_cast<int32_t>(sizeof(void*));
  return IsOldFormat() ? 8 : 5;
}

void CObjectArchive::WriteObjectChunk(IArchiveObject* object) {
  ArchiveNestingGuard nesting(*this);
  // Kept as an offset because the writes below may move the block. The length is filled in at the
  // end, when it is known.
  const int32_t start = m_position;
  ReserveAt(4);
  const int32_t type = object ? object->GetTypeCode() : 0;
  // Type 0 stands for a null object, so a live object that reports 0 could not be read back.
  if (object && type == 0) Raise(CStorageException::kCorrupted);
  uint8_t code[4];
  if (IsMemoryForm()) {
    StoreLe32(code, static_cast<uint32_t>(type));
    Append(code, 4);
    // The address lands 8 bytes after the start of the chunk, where CloneObjectInMemory overwrites
    // it.
    WritePointer(object);
  } else if (IsOldFormat()) {
    StoreLe32(code, static_cast<uint32_t>(type));
    Append(code, 4);
  } else {
    // One byte holds the code; a larger one would come back as another type.
    if (type < 0 || type > 255) Raise(CStorageException::kCorrupted);
    code[0] = static_cast<uint8_t>(type);
    Append(code, 1);
  }
  if (object) {
    // Chunks nest, so the enclosing object becomes current again once this one is done.
    IArchiveObject* previous = m_current;
    m_current = object;
    object->Serialize(*this);
    m_current = previous;
  }
  if (IsAligned()) {
    // Rounds the chunk up to a multiple of 4: 13 bytes give 3 of padding, and 16 give 4 & 3 = 0.
    const int32_t pad = (4 - ((m_position - start) & 3)) & 3;
    ReserveAt(pad);
  }
  // The length counts its own word, the type and the padding: an unaligned chunk of the current
  // format with 10 bytes of content stores 4 + 1 + 10 = 15.
  WriteUInt32At(start, static_cast<uint32_t>(m_position - start));
}

void CObjectArchive::ReadObjectChunk(IArchiveObject*& slot, bool mayDelete) {
  // An empty slot receives a new object, while a filled one is read into and keeps its address.
  // mayDelete says whether a null in the data may delete the object already in the slot.
  ArchiveNestingGuard nesting(*this);
  const int32_t start = m_position;
  uint8_t word[4];
  Read(word, 4);
  const uint32_t length = LoadLe32(word);
  // Guarantees that the type fields lie inside the chunk, before the end is computed.
  if (length < static_cast<uint32_t>(MinimumChunk())) Raise(CStorageException::kCorrupted);
  // Inside another chunk m_size is that chunk's end, so a nested chunk cannot reach beyond its
  // parent.
  if (length > static_cast<uint32_t>(m_size - start)) Raise(CStorageException::kEndOfFile);
  const int32_t end = start + static_cast<int32_t>(length);
  int32_t type;
  if (IsMemoryForm() || IsOldFormat()) {
    Read(word, 4);
    type = LoadI32(word);
    if (IsMemoryForm()) ReadPointer();  // the address is never followed
  } else {
    Read(word, 1);
    type = word[0];
  }

  // The object reads within its chunk only: a length that lies makes its
  // reads fail at the chunk's end instead of eating the next chunk.
  const int32_t outerSize = m_size;
  IArchiveObject* previous = m_current;
  bool created = false;
  m_size = end;
  try {
    if (type == 0) {
      if (slot) {
        // Where the caller keeps the object, a null in the data cannot be honoured and counts as
        // damage.
        if (!mayDelete) Raise(CStorageException::kCorrupted);
        delete slot;
        slot = nullptr;
      }
    } else {
      if (!slot) {
        slot = CreateObject(type);
        // Remembers who owns the object: on a failure one made here is deleted, one brought by the
        // caller is left to it.
        created = true;
      } else if (slot->GetTypeCode() != type) {
        // An existing object can only take data of its own type. This also holds in the second
        // reading of a graph, where the types must match the first.
        Raise(CStorageException::kCorrupted);
      }
      m_current = slot;
      slot->Serialize(*this);
      m_current = previous;
    }
    if (IsAligned()) {
      const int32_t pad = (4 - ((m_position - start) & 3)) & 3;
      if (pad > BytesLeft()) Raise(CStorageException::kCorrupted);
      m_position += pad;
    }
    // An object must use up its chunk exactly; bytes left over mean that it and the data disagree
    // about the layout.
    if (m_position != end) Raise(CStorageException::kCorrupted);
  } catch (...) {
    // Restored before rethrowing, so that enclosing chunks and later loads see their own end and
    // current object again.
    m_size = outerSize;
    m_current = previous;
    if (created) {
      delete slot;
      slot = nullptr;
    }
    throw;
  }
  m_size = outerSize;
}

// For a slot that owns its object: loading may create, refill or delete it, so the pointer can
// change.
void CObjectArchive::TransferObject(IArchiveObject*& slot) {
  switch (m_mode) {
    case kArchiveModeSave:
    case kArchiveModeWriteMemory: WriteObjectChunk(slot); break;
    case kArchiveModeLoad:
    case kArchiveModeReadMemory: ReadObjectChunk(slot, true); break;
    // A pass over references does not descend into owned objects, so asking for it is an error
    // rather than a silent no-op.
    default: Raise(CStorageException::kNoObjectTransfer);
  }
}

void CObjectArchive::TransferObjectInPlace(IArchiveObject& object) {
  // A local pointer stands in for the slot. The object itself must stay, so a null in the data is
  // refused instead of deleting it.
  IArchiveObject* slot = &object;
  switch (m_mode) {
    case kArchiveModeSave:
    case kArchiveModeWriteMemory: WriteObjectChunk(slot); break;
    case kArchiveModeLoad:
    case kArchiveModeReadMemory: ReadObjectChunk(slot, false); break;
    default: Raise(CStorageException::kNoObjectTransfer);
  }
}

void CObjectArchive::ReadObjectsInto(PtrArray& array, uint32_t count) {
  // Writing skipped the empty slots, so the objects read belong to the
  // objects present, in order.
  array.RemoveAllOf(nullptr);
  // Counted after the empty slots are gone, so that index i means the same object here as in the
  // data.
  const int32_t existing = array.GetCount();
  const int32_t n = static_cast<int32_t>(count);
  for (int32_t i = 0; i < n; ++i) {
    IArchiveObject* slot = i < existing ? static_cast<IArchiveObject*>(array.GetAt(i)) : nullptr;
    ReadObjectChunk(slot, true);
    if (i < existing) {
      // Put back because the read may have deleted the object and cleared the pointer.
      array.GetItems()[i] = slot;
    } else {
      try {
        array.Add(slot);
      } catch (...) {
        // If the array cannot grow, the new object has no owner yet and would be lost.
        delete slot;
        throw;
      }
    }
  }
  // Objects beyond the stored count no longer belong to the array: with 5 present and 3 read,
  // those at 3 and 4 are deleted and the array is cut to 3.
  for (int32_t i = n; i < existing; ++i) delete static_cast<IArchiveObject*>(array.GetAt(i));
  if (existing > n) array.TruncateTo(n);
}

void CObjectArchive::TransferObjectArray(PtrArray& array) {
  switch (m_mode) {
    case kArchiveModeSave:
    case kArchiveModeWriteMemory: {
      // Empty slots are left out of the count rather than removed: writing
      // reads the graph and never changes it.
      WriteCount(static_cast<uint32_t>(array.CountNonNull()));
      for (void* item : array) {
        if (item) WriteObjectChunk(static_cast<IArchiveObject*>(item));
      }
      break;
    }
    case kArchiveModeLoad:
    case kArchiveModeReadMemory: {
      // Remembered so that the second reading can start again from the count.
      const int32_t start = m_position;
      const uint32_t count = ReadCount(MinimumChunk(), kArchiveMaxCount);
      // Only the outermost object array of a load is read twice. Arrays inside its objects find
      // m_inFirstRead or m_objectTable set and are read once within each reading.
      const bool graphTable = m_mode == kArchiveModeLoad && !m_objectTable && !m_inFirstRead;
      if (!graphTable) {
        ReadObjectsInto(array, count);
        break;
      }
      // First reading: the objects are made; their references cannot be
      // resolved yet. Second reading: into the same objects, with this array
      // as the table of identity numbers.
      m_inFirstRead = true;
      // Lets ResolveIdentity reject a number beyond the count while the table does not exist yet.
      m_loadCount = count;
      try {
        ReadObjectsInto(array, count);
      } catch (...) {
        m_inFirstRead = false;
        m_loadCount = 0;
        throw;
      }
      m_inFirstRead = false;
      m_loadCount = 0;
      m_position = start;
      // Moves past the count again; its value is already known.
      ReadCount(MinimumChunk(), kArchiveMaxCount);
      // Set only now that the objects exist and have their places. It stays set after this call,
      // so LoadGraph and LoadObject clear it when they finish.
      m_objectTable = &array;
      // The objects from the first reading are refilled in place, so the addresses handed out
      // through the table stay valid.
      ReadObjectsInto(array, count);
      break;
    }
    default: Raise(CStorageException::kNoObjectTransfer);
  }
}

// ---------------------------------------------------------------------------
// References

uint32_t CObjectArchive::SavedIdentity(const IArchiveObject* object) const {
  if (!object) return 0;
  // A caller that numbered the objects itself (one object saved alone)
  // keeps its numbers in the scratch words.
  if (!m_archiveNumbering) return object->GetIdentityNumber();
  const auto found = m_numbers.find(object);
  // An object that was not collected gets 0, which loads as a null reference.
  return found == m_numbers.end() ? 0 : found->second;
}

IArchiveObject* CObjectArchive::ResolveIdentity(uint32_t number) const {
  // Number 0 is the null reference; real numbers start at 1.
  if (number == 0) return nullptr;
  if (number > kArchiveMaxCount) Raise(CStorageException::kCorrupted);
  if (m_objectTable) {
    if (number > static_cast<uint32_t>(m_objectTable->GetCount())) Raise(CStorageException::kCorrupted);
    // Numbers follow the order of the array, one ahead of the index: number 1 is the object at
    // index 0.
    return static_cast<IArchiveObject*>(m_objectTable->GetAt(static_cast<int32_t>(number) - 1));
  }
  // Without a table the reference stays null. During the first reading the number is still
  // checked, so bad data fails before the second one.
  if (m_inFirstRead && number > m_loadCount) Raise(CStorageException::kCorrupted);
  return nullptr;
}

void CObjectArchive::ReferencePass(IArchiveObject*& ref) {
  if (!ref) return;
  // With a map, a listed object is exchanged for its entry, which may be null, and one that is not
  // listed is kept. FreeFailedLoad uses this to cut references.
  if (m_referenceMap) {
    const auto it = m_referenceMap->find(ref);
    if (it != m_referenceMap->end()) ref = it->second;
    return;
  }
  // Without a map, the scratch word holds the address of the replacement, so it must be filled in
  // before the pass. Where it is 0, the scratch word of the substitute is used; with no substitute
  // the reference becomes null.
  const uintptr_t scratch = ref->GetScratch();
  if (scratch == 0) {
    IArchiveObject* substitute = ref->GetReferenceSubstitute();
    ref = substitute ? reinterpret_cast<IArchiveObject*>(substitute->GetScratch()) : nullptr;
  } else {
    ref = reinterpret_cast<IArchiveObject*>(scratch);
  }
}

void CObjectArchive::CheckKind(const IArchiveObject* object, int32_t kind) {
  // A null object, a kind of 0 and an exact type match all pass; otherwise the object itself must
  // answer to the kind.
  if (!object || kind == 0 || object->GetTypeCode() == kind) return;
  if (!const_cast<IArchiveObject*>(object)->QueryKind(kind)) Raise(CStorageException::kCorrupted);
}

void CObjectArchive::TransferObjectRef(IArchiveObject*& ref) {
  switch (m_mode) {
    case kArchiveModeSave: WriteCount(SavedIdentity(ref)); break;
    // Gives null in the first reading of a graph and the object in the second.
    case kArchiveModeLoad: ref = ResolveIdentity(ReadPacked()); break;
    case kArchiveModeWriteMemory: WritePointer(ref); break;
    // The address is taken as it stands, so an in-memory copy refers to the same objects as its
    // source.
    case kArchiveModeReadMemory: ref = static_cast<IArchiveObject*>(ReadPointer()); break;
    case kArchivePassCollectReferenced: Collect(ref, false); break;
    case kArchivePassReplaceReferences: ReferencePass(ref); break;
    // A back reference needs a referrer, so nothing is recorded outside an object's own Serialize.
    case kArchivePassBackReferences:
      if (ref && m_current) AddBackReference(*ref);
      break;
    default: break;
  }
}

void CObjectArchive::AddBackReference(IArchiveObject& target) {
  // A pass serializes one referrer after the other, so a referrer naming a
  // target more than once finds itself last in the target's list: each
  // referrer is listed once without a search.
  PtrArray& referrers = target.BackReferences();
  const int32_t count = referrers.GetCount();
  // If A names the target twice, the list is [A] after the first time and the second finds A last;
  // B then makes it [A, B].
  if (count > 0 && referrers.GetAt(count - 1) == m_current) return;
  referrers.Add(m_current);
}

void CObjectArchive::TransferRefArray(PtrArray& array, int32_t kind) {
  switch (m_mode) {
    case kArchiveModeSave: {
      uint32_t count = 0;
      // The count is written first, so it has to be known in advance. Entries without a number are
      // skipped in both loops, which keeps the count and the numbers in step.
      for (void* item : array) count += SavedIdentity(static_cast<IArchiveObject*>(item)) != 0;
      WriteCount(count);
      for (void* item : array) {
        const uint32_t number = SavedIdentity(static_cast<IArchiveObject*>(item));
        if (number) WriteCount(number);
      }
      break;
    }
    case kArchiveModeWriteMemory: {
      WriteCount(static_cast<uint32_t>(array.CountNonNull()));
      for (void* item : array) {
        if (item) WritePointer(item);
      }
      break;
    }
    case kArchiveModeLoad: {
      // Emptied before each reading, so the second one does not add to the first.
      array.RemoveAll();
      // A reference takes 4 bytes as a raw integer and at least 1 when packed.
      const uint32_t count = ReadCount(IsRawIntegers() ? 4 : 1, kArchiveMaxCount);
      const int32_t wanted = kind ? kind : g_listKind.load();
      for (uint32_t i = 0; i < count; ++i) {
        IArchiveObject* object = ResolveIdentity(ReadPacked());
        // The number has been consumed by now, so skipping the entry does not disturb the ones
        // after it. In the first reading of a graph this leaves the array empty.
        if (!object) continue;
        CheckKind(object, wanted);
        array.Add(object);
      }
      break;
    }
    case kArchiveModeReadMemory: {
      array.RemoveAll();
      const uint32_t count = ReadCount(static_cast<int32_t>(sizeof(void*)), kArchiveMaxCount);
      for (uint32_t i = 0; i < count; ++i) {
        if (void* p = ReadPointer()) array.Add(p);
      }
      break;
    }
    case kArchivePassCollectReferenced:
      for (int32_t i = 0; i < array.GetCount(); ++i) Collect(static_cast<IArchiveObject*>(array.GetAt(i)), false);
      break;
    case kArchivePassReplaceReferences:
      for (int32_t i = 0; i < array.GetCount(); ++i) {
        IArchiveObject* ref = static_cast<IArchiveObject*>(array.GetAt(i));
        ReferencePass(ref);
        // A reference that became null keeps its slot here, so the loop's indexes hold;
        // kArchivePassDropReferences removes the empty slots afterwards.
        array.GetItems()[i] = ref;
      }
      break;
    case kArchivePassDropReferences: array.RemoveAllOf(nullptr); break;
    case kArchivePassBackReferences:
      if (m_current) {
        for (int32_t i = 0; i < array.GetCount(); ++i) {
          if (auto* ref = static_cast<IArchiveObject*>(array.GetAt(i))) AddBackReference(*ref);
        }
      }
      break;
    default: break;
  }
}

void CObjectArchive::TransferArrayOfRefArrays(PtrArrayOfArrays& arrays, int32_t kind) {
  if (m_mode == kArchiveModeSave || m_mode == kArchiveModeWriteMemory) {
    const int32_t n = arrays.GetCount();
    WriteCount(static_cast<uint32_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      if (PtrArray* nested = arrays.GetNested(i)) TransferRefArray(*nested, kind);
      else WriteCount(0);
    }
    return;
  }
  if (m_mode == kArchiveModeLoad || m_mode == kArchiveModeReadMemory) {
    arrays.DeleteAll();
    // Each nested array takes at least the bytes of its own count.
    const uint32_t count = ReadCount(IsRawIntegers() ? 4 : 1, kArchiveMaxCount);
    arrays.SetCount(static_cast<int32_t>(count));
    const int32_t wanted = kind ? kind : g_nestedListKind.load();
    for (int32_t i = 0; i < static_cast<int32_t>(count); ++i) {
      auto nested = std::make_unique<PtrArray>();
      TransferRefArray(*nested, wanted);
      // Empty arrays are not stored, so a missing array and an empty one both come back as a
      // missing one, at the same index.
      if (!nested->IsEmpty()) arrays.Adopt(i, std::move(nested));
    }
    return;
  }
  for (int32_t i = 0; i < arrays.GetCount(); ++i) {
    PtrArray* nested = arrays.GetNested(i);
    if (!nested) continue;
    TransferRefArray(*nested, kind);
    // An array that lost its last entry is deleted, which leaves the same form as loading an empty
    // one.
    if (m_mode == kArchivePassDropReferences && nested->IsEmpty()) arrays.DeleteNested(i);
  }
}

void CObjectArchive::CollectText(TextBuffer* text) {
  if (text) m_texts.Add(text);
}

// ---------------------------------------------------------------------------
// Graphs

void CObjectArchive::Collect(IArchiveObject* object, bool asRoot) {
  // The object is marked as visited before its kind is asked, so a cycle ends here and a refused
  // object is not asked again.
  if (!object || !m_visited.insert(object).second) return;
  // Objects of this kind are left out when only referred to, and references to them are then saved
  // as 0. A root was asked for by the caller and is taken regardless.
  if (!asRoot && object->QueryKind(kArchiveKindNotCollected)) return;
  m_collected.Add(object);
}

void CObjectArchive::ForgetNumbers() noexcept {
  // After this, SavedIdentity falls back on the numbers that the objects carry themselves.
  m_numbers.clear();
  m_archiveNumbering = false;
}

void CObjectArchive::AddRoot(IArchiveObject* object) {
  // The mode tells whether a list of roots is being built: SaveGraphToBlock changes it, so the
  // next root starts a new graph. Call this for every root before saving.
  if (m_mode != kArchivePassCollectRoots) {
    // The first root of a new graph.
    m_collected.RemoveAll();
    m_visited.clear();
    m_mode = kArchivePassCollectRoots;
  }
  Collect(object, true);
}

void CObjectArchive::ReportStorageError(const CStorageException& e) {
  // Stored before reporting, so the code is already in place when the version handler runs.
  m_lastError = e.GetCode();
  ReportStorageException(e, m_fileName.CStr());
}

void CObjectArchive::FinishBody() {
  // Expects one finished root chunk directly after the header and nothing behind it.
  const int32_t h = m_headerSize;
  const int32_t length = LoadI32(m_data + h);
  // The stored length counts its own 4 bytes, and the body starts after them.
  const int32_t bodyLength = length - 4;
  const uint8_t* body = m_data + h + 4;

  if (m_changeDigest) {
    uint8_t digest[16];
    // Taken over the plain body, before compression and scrambling, so the same content gives the
    // same digest however it is stored.
    Md5OfBuffer(digest, body, static_cast<size_t>(bodyLength));
    if (std::memcmp(digest, m_changeDigest, 16) == 0) {
      m_changeDigest = nullptr;
      // The callers see this flag and return no block.
      m_unchanged = true;
      return;
    }
    // The caller's 16 bytes are updated in place and describe the new content from here on.
    std::memcpy(m_changeDigest, digest, 16);
  }

  // Leaves some space for data that grows when compressed: a body of 10000 bytes gets 10000 + 39 +
  // 32 = 10071.
  size_t room = static_cast<size_t>(bodyLength) + static_cast<size_t>(bodyLength) / 256 + 32;
  std::unique_ptr<uint8_t, decltype(&std::free)> packed(AllocateBlock(room), &std::free);
  size_t packedLength = room;
  if (CompressBuffer(body, static_cast<size_t>(bodyLength), packed.get(), &packedLength) &&
      packedLength < static_cast<size_t>(bodyLength)) {
    // Back to the end of the header, so that the packed form replaces the plain one. The packed
    // bytes sit in a buffer of their own and survive this.
    m_position = m_size = h;
    uint8_t words[8];
    // The negative sign marks a compressed body. A chunk of 1004 bytes has a body of 1000; packed
    // to 300 it is stored as -300, 1004 and the 300 bytes.
    StoreLe32(words, static_cast<uint32_t>(-static_cast<int32_t>(packedLength)));
    StoreLe32(words + 4, static_cast<uint32_t>(length));
    Append(words, 8);
    Append(packed.get(), static_cast<int32_t>(packedLength));
    PermuteWords(m_data + h + 8, packedLength);
  }

  uint32_t flags = LoadLe32(m_data + 8) & ~kArchiveScrambleMask;
  if (!(m_options & kArchiveOptionNoScramble)) {
    // Starts after the length word, which stays readable: SetBlock and LoadFromArchive need it to
    // find the size before anything is unscrambled.
    m_scrambleVariant = ScrambleBlock(m_data + h + 4, static_cast<size_t>(m_size - h - 4), m_scrambleVariant);
    flags |= (static_cast<uint32_t>(m_scrambleVariant) << kArchiveScrambleShift) & kArchiveScrambleMask;
  }
  // The variant goes into the header, where PrepareBodyForReading looks for the one to undo.
  StoreLe32(m_data + 8, flags);
}

void CObjectArchive::PrepareBodyForReading() {
  const int32_t h = m_headerSize;
  // The length word after the header must be there before it is looked at.
  if (!m_data || m_size < h + 4) Raise(CStorageException::kNoHeader);
  const uint32_t flags = LoadLe32(m_data + 8);
  const int32_t variant = static_cast<int32_t>((flags & kArchiveScrambleMask) >> kArchiveScrambleShift);
  if (variant != 0) {
    if (variant >= kScrambleVariantCount) Raise(CStorageException::kCorrupted);
    // Unscrambling changes the bytes in place, so a borrowed block is copied first.
    EnsureOwned();
    if (!UnscrambleBlock(variant, m_data + h + 4, static_cast<size_t>(m_size - h - 4)))
      Raise(CStorageException::kCorrupted);
    // The block is plain from now on: reading it again must not unscramble
    // it twice.
    StoreLe32(m_data + 8, flags & ~kArchiveScrambleMask);
  }
  const int32_t length = LoadI32(m_data + h);
  // Not compressed, so the block can be read as it is. A block that was unpacked earlier also ends
  // here.
  if (length >= 0) return;
  if (length == INT32_MIN) Raise(CStorageException::kCorrupted);
  const int64_t packedLength = -static_cast<int64_t>(length);
  if (m_size - h - 8 < packedLength) Raise(CStorageException::kEndOfFile);
  // This word lies in the scrambled part, so it can be read only after the step above.
  const int32_t rootLength = LoadI32(m_data + h + 4);
  // The length before compression holds a whole chunk, no more than deflate
  // can produce from these bytes, and fits a block.
  if (rootLength < MinimumChunk() || rootLength - 4 > packedLength * kMaxDeflateRatio + 258 ||
      static_cast<int64_t>(h) + rootLength > INT32_MAX)
    Raise(CStorageException::kCorrupted);
  // More than one body may take is refused as the allocation failure it
  // would be.
  if (static_cast<uint64_t>(rootLength) - 4 > kMaxInflatedBody) Raise(CStorageException::kOutOfMemory);
  EnsureOwned();
  // Undoes the word swap of FinishBody, again in place, which is why the block must be owned by
  // now. Only the packed bytes are swapped, not the two words before them.
  PermuteWords(m_data + h + 8, static_cast<size_t>(packedLength));
  uint8_t* block;
  try {
    block = AllocateBlock(static_cast<size_t>(h) + static_cast<size_t>(rootLength));
  } catch (const std::bad_alloc&) {
    Raise(CStorageException::kOutOfMemory);
  }
  std::memcpy(block, m_data, static_cast<size_t>(h));
  // The new block gets the positive length, so it has the form of an archive that was never
  // compressed. With header 12, the words -300 and 1004 lead to a block of 12 + 1004 = 1016 bytes.
  StoreLe32(block + h, static_cast<uint32_t>(rootLength));
  // Goes in as the room available and comes back as the bytes produced; anything but an exact
  // match is an error.
  size_t produced = static_cast<size_t>(rootLength) - 4;
  const uint32_t rc = UncompressBuffer(block + h + 4, &produced, m_data + h + 8, static_cast<size_t>(packedLength));
  if (rc != 0 || produced != static_cast<size_t>(rootLength) - 4) {
    std::free(block);
    Raise(rc == err::OutOfMemory || rc == err::NotEnoughMemory ? CStorageException::kOutOfMemory
                                                               : CStorageException::kCorrupted);
  }
  // Only now, because the packed bytes were read from the old block.
  FreeBlock();
  m_data = block;
  m_owned = true;
  m_size = m_capacity = h + rootLength;
  m_position = h;
}

namespace {

// Runs work on the archive; a storage error or a failed allocation is
// reported as the archive reports every error, and gives false.
template <class Work>
bool ReportingFailures(CObjectArchive& archive, Work&& work) {
  try {
    // Exceptions of other types are not caught and pass through to the caller.
    work();
    return true;
  } catch (const CStorageException& e) {
    archive.ReportStorageError(e);
  } catch (const std::bad_alloc&) {
    archive.ReportStorageError(CStorageException(CStorageException::kOutOfMemory));
  }
  return false;
}

}  // namespace

const uint8_t* CObjectArchive::SaveGraphToBlock(bool finish) {
  m_unchanged = false;
  const bool saved = ReportingFailures(*this, [&] {
    try {
      // Assigned directly because no bytes are written yet; SetMode writes the header once the
      // graph is known.
      m_mode = kArchivePassCollectReferenced;
      // The list grows while it is walked: every object found is serialised
      // in its turn, so the whole reachable graph is collected without
      // recursion however long its chains are.
      for (int32_t i = 0; i < m_collected.GetCount(); ++i) {
        auto* object = static_cast<IArchiveObject*>(m_collected.GetAt(i));
        // Set for each object in turn, so that its Serialize knows on whose behalf it runs.
        m_current = object;
        object->Serialize(*this);
      }
      m_current = nullptr;
      const int32_t count = m_collected.GetCount();
      if (static_cast<uint32_t>(count) > kArchiveMaxCount) Raise(CStorageException::kCorrupted);
      // The numbers live in the archive, never in the objects: another
      // thread may be saving the same graph at the same time.
      m_numbers.clear();
      m_numbers.reserve(static_cast<size_t>(count));
      for (int32_t i = 0; i < count; ++i)
        m_numbers.emplace(static_cast<const IArchiveObject*>(m_collected.GetAt(i)), static_cast<uint32_t>(i) + 1);
      m_archiveNumbering = true;

      SetMode(kArchiveModeSave);
      ArchiveContainer container;
      // Copied in the same order as the numbering above, so that number n is found at index n - 1
      // when the graph is loaded.
      container.objects.Copy(m_collected);
      IArchiveObject* root = &container;
      WriteObjectChunk(root);
      // Without this step the body stays plain, which is enough for a block read back at once, as
      // in CloneGraph.
      if (finish) FinishBody();
    } catch (...) {
      m_current = nullptr;
      // Dropped on failure too, or a later save of a single object would use the numbers of this
      // graph.
      ForgetNumbers();
      throw;
    }
    ForgetNumbers();
  });
  if (!saved) return nullptr;
  if (m_unchanged) {
    // Left uncompressed and unscrambled: never to be written out.
    Rewind();
    return nullptr;
  }
  // The block still belongs to the archive, and the pointer holds until its contents change;
  // GetBlock can hand over ownership.
  return m_data;
}

PtrArray* CObjectArchive::LoadGraphFromBlock(const void* block, size_t available) {
  const bool set = ReportingFailures(*this, [&] {
    // The mode must be set before SetBlock, which uses it to decide between the file form and the
    // memory form.
    m_mode = kArchiveModeLoad;
    m_position = m_size = 0;
    // Borrowed, so the block must stay alive until the load is done. It is copied only if it has
    // to be unscrambled or unpacked.
    SetBlock(block, available, kBorrow);
  });
  // LoadGraph reports its own errors, so it runs outside the first guard and a failure is reported
  // once.
  return set ? LoadGraph() : nullptr;
}

PtrArray* CObjectArchive::LoadGraph() {
  m_collected.RemoveAll();
  m_objectTable = nullptr;
  m_mode = kArchiveModeLoad;
  IArchiveObject* root = nullptr;
  const bool loaded = ReportingFailures(*this, [&] {
    PrepareBodyForReading();
    m_position = m_headerSize;
    // An empty archive loads successfully as an empty list, which differs from the null returned
    // on failure.
    if (LoadI32(m_data + m_headerSize) == 0) return;
    root = new ArchiveContainer;
    ReadObjectChunk(root, false);
  });
  // The table pointed at the container's array, and the container is about to go.
  m_objectTable = nullptr;
  // The container hands over what it read, or on a failure frees it.
  if (auto* container = static_cast<ArchiveContainer*>(root)) {
    if (loaded) m_collected.TakeOver(container->objects);
    else FreeFailedLoad(container->objects);
    delete root;
  }
  // The list is the archive's own member, and the next load or the first root of a new graph
  // clears it.
  return loaded ? &m_collected : nullptr;
}

void CObjectArchive::FreeFailedLoad(PtrArray& objects) noexcept {
  // The objects of a load that failed part way may refer to each other, and
  // some free what they refer to (the data object its lists) or tell it
  // that they go (a link its family). The archive made every one of them
  // and is their only owner: first every reference between them is
  // dropped, while all are alive, then each is freed once.
  objects.RemoveAllOf(nullptr);
  ReferenceMap gone;
  try {
    // Each object maps to null, so the replacing pass clears the references between them.
    for (void* item : objects) gone.emplace(static_cast<IArchiveObject*>(item), nullptr);
  } catch (const std::bad_alloc&) {
    // Without the room to cut the references, freeing could free twice:
    // the objects are left to the process.
    objects.RemoveAll();
    return;
  }
  CutReferences(objects, gone);
  // Finished for the whole list before the first delete, so no list of referrers can name an
  // object that is already freed.
  for (void* item : objects) static_cast<IArchiveObject*>(item)->BackReferences().RemoveAll();
  for (void* item : objects) delete static_cast<IArchiveObject*>(item);
  objects.RemoveAll();
}

void CObjectArchive::CutReferences(const PtrArray& objects, const ReferenceMap& gone) noexcept {
  // The archive's own map, mode and version are put aside here and put back at the end, because
  // Serialize depends on all three.
  const ReferenceMap* map = m_referenceMap;
  const uint32_t mode = m_mode;
  const uint32_t version = m_version;
  // The passes visit the references of the current format, which hold
  // those of the old one.
  m_version = kArchiveFormatCurrent;
  m_referenceMap = &gone;
  // The order matters: the first pass turns the references into nulls, and the second removes the
  // nulls from the arrays.
  for (uint32_t pass : {kArchivePassReplaceReferences, kArchivePassDropReferences}) {
    m_mode = pass;
    for (void* item : objects) {
      auto* object = static_cast<IArchiveObject*>(item);
      if (!object) continue;
      m_current = object;
      try {
        object->Serialize(*this);
      } catch (...) {
        // A pass moves no bytes; an object that still objects keeps what
        // it refers to, which its destructor then finds alive or gone.
      }
    }
  }
  m_current = nullptr;
  m_referenceMap = map;
  m_mode = mode;
  m_version = version;
}

IArchiveObject* CObjectArchive::FindObjectByType(int32_t typeCode) {
  // Searches the objects of the last load or save in order and returns the first with this type
  // code.
  for (void* item : m_collected) {
    auto* object = static_cast<IArchiveObject*>(item);
    if (object->GetTypeCode() != typeCode) continue;
    // The mark is added to the scratch word, and its other bits are kept.
    object->SetScratch(object->GetScratch() | kArchiveFoundMark);
    const uint32_t mode = m_mode;
    try {
      m_mode = kArchivePassMark;
      m_current = object;
      object->Serialize(*this);
    } catch (const CStorageException& e) {
      // A failure of the marking pass is reported, but the object was found and is still returned.
      ReportStorageError(e);
    }
    m_current = nullptr;
    m_mode = mode;
    return object;
  }
  return nullptr;
}

const uint8_t* CObjectArchive::SaveObjectToBlock(IArchiveObject* object, bool finish) {
  m_unchanged = false;
  const bool saved = ReportingFailures(*this, [&] {
    SetMode(kArchiveModeSave);
    // The object is the root chunk itself, with no container. References are written with the
    // numbers that the objects carry, since the archive has none of its own at this point. A null
    // object gives a chunk of type 0.
    WriteObjectChunk(object);
    if (finish) FinishBody();
  });
  if (!saved) return nullptr;
  if (m_unchanged) {
    Rewind();
    return nullptr;
  }
  return m_data;
}

IArchiveObject* CObjectArchive::LoadObject(const void* block, size_t available, IArchiveObject* object) {
  // With a null object a new one is created for the caller; otherwise the given one is filled in
  // place.
  IArchiveObject* slot = object;
  const bool loaded = ReportingFailures(*this, [&] {
    m_mode = kArchiveModeLoad;
    m_position = m_size = 0;
    m_objectTable = nullptr;
    SetBlock(block, available, kBorrow);
    PrepareBodyForReading();
    m_position = m_headerSize;
    // An empty archive leaves the given object untouched and returns it. mayDelete is false, so a
    // null in the data is an error when an object was passed in.
    if (LoadI32(m_data + m_headerSize) != 0) ReadObjectChunk(slot, false);
  });
  m_objectTable = nullptr;
  // On a failure the caller's own object is not deleted, though it may be partly filled.
  return loaded ? slot : nullptr;
}

IArchiveObject* CObjectArchive::CloneGraph(IArchiveObject* root) {
  if (!root) return nullptr;
  AddRoot(root);
  // Compression and scrambling are skipped, as the block is read back straight away.
  if (!SaveGraphToBlock(false)) return nullptr;
  // The block just written is read back from the root chunk on.
  m_position = m_headerSize;
  PtrArray* loaded = LoadGraph();
  if (!loaded || loaded->IsEmpty()) return nullptr;
  // Roots are collected ahead of the objects they lead to, so the copy of the root comes first. No
  // other root may be waiting from an earlier AddRoot. The remaining copies are listed in
  // m_collected.
  return static_cast<IArchiveObject*>(loaded->GetAt(0));
}

bool CObjectArchive::CloneObjectInMemory(IArchiveObject* target, IArchiveObject* source) {
  if (!target || !source) return false;
  return ReportingFailures(*this, [&] {
    // Checked first, because the image is read into the target with the layout of the source.
    if (target->GetTypeCode() != source->GetTypeCode()) Raise(CStorageException::kCorrupted);
    SetMode(kArchiveModeWriteMemory);
    WriteObjectChunk(source);
    // The target goes where the source's address was written: the image
    // now reads back into it.
    const uintptr_t address = reinterpret_cast<uintptr_t>(target);
    // The address follows the 4-byte length and the 4-byte type, hence header plus 8.
    std::memcpy(m_data + m_headerSize + 8, &address, sizeof address);
    // Not through SetMode, which would set the size to 0 and lose the image just written.
    m_mode = kArchiveModeReadMemory;
    m_position = m_headerSize;
    IArchiveObject* slot = target;
    // References come back as plain addresses, so the target ends up sharing the objects that the
    // source refers to.
    ReadObjectChunk(slot, false);
  });
}

void CObjectArchive::LoadFromArchive(IArchiveStream& stream) {
  // For a stream that stores, only the header is prepared here; the caller fills the block and
  // sends it with WriteToArchive.
  if (stream.IsStoring()) {
    SetMode(kArchiveModeSave);
    return;
  }
  m_mode = kArchiveModeLoad;
  // The old block goes first, so after a failure the previous contents are gone. Errors are thrown
  // from here, not reported as in LoadGraph.
  FreeBlock();
  uint8_t header[kLongHeader + 4] = {};
  auto readExactly = [&stream](void* to, size_t n) {
    if (stream.Read(to, n) != n) Raise(CStorageException::kInvalidHeader);
  };
  // The version decides how long the header is, so the part common to both forms is read first.
  readExactly(header, kShortHeader);
  if (LoadLe32(header) != kArchiveMagic) Raise(CStorageException::kInvalidHeader);
  size_t headerSize = kShortHeader;
  if (LoadLe32(header + 4) > kLastShortHeaderVersion) {
    readExactly(header + kShortHeader, kLongHeader - kShortHeader);
    headerSize = kLongHeader;
  }
  CheckHeader(header, headerSize, nullptr);
  const uint32_t flags = LoadLe32(header + 8);
  if (!(flags & kArchiveFlagFileForm)) Raise(CStorageException::kInvalidHeader);
  if (static_cast<int32_t>(headerSize) != HeaderSize(header)) Raise(CStorageException::kInvalidHeader);
  readExactly(header + headerSize, 4);
  const int32_t length = LoadI32(header + headerSize);
  // What follows the length word. A length of 40 counts its own word and leaves 36; -100 leaves
  // the second word and the packed bytes, 104. With header 12 the totals are 52 and 120, the same
  // as SetBlock computes.
  int64_t rest = 0;
  if (length == INT32_MIN) Raise(CStorageException::kCorrupted);
  if (length > 0) {
    // Even the smallest chunk has a length word and one byte of type.
    if (length < 5) Raise(CStorageException::kCorrupted);
    rest = length - 4;
  } else if (length < 0) {
    rest = 4 - static_cast<int64_t>(length);
  }
  const int64_t total = static_cast<int64_t>(headerSize) + 4 + rest;
  if (total > INT32_MAX) Raise(CStorageException::kCorrupted);

  // The block grows with what really arrives.
  size_t have = headerSize + 4;
  size_t capacity = std::min<size_t>(static_cast<size_t>(total), have + kStreamPiece);
  uint8_t* block = AllocateBlock(capacity);
  std::memcpy(block, header, have);
  // Handed to the archive before reading goes on, so that an exception below does not leak the
  // block.
  m_data = block;
  m_owned = true;
  m_capacity = static_cast<int32_t>(capacity);
  while (have < static_cast<size_t>(total)) {
    if (have == capacity) {
      // Doubles up to the total. For a total of 5242880 bytes with a short header, the capacities
      // are 1048592, 2097184, 4194368 and then 5242880.
      capacity = std::min<size_t>(static_cast<size_t>(total), capacity + std::max(capacity, kStreamPiece));
      auto* grown = static_cast<uint8_t*>(std::realloc(m_data, capacity));
      if (!grown) throw std::bad_alloc();
      m_data = grown;
      m_capacity = static_cast<int32_t>(capacity);
    }
    const size_t want = capacity - have;
    const size_t got = stream.Read(m_data + have, want);
    have += got;
    // A short read means that the stream ended before the promised length.
    if (got != want) Raise(CStorageException::kInvalidHeader);
  }
  // Set only when the whole block has arrived; until then the size is 0 and there is nothing to
  // read.
  m_size = static_cast<int32_t>(total);
  m_headerSize = static_cast<int32_t>(headerSize);
  // The body is still packed and scrambled at this point; LoadGraph prepares it before reading.
  m_position = m_headerSize;
  const uint32_t version = LoadLe32(header + 4);
  // The same order as in SetBlock: clear, set from the flags, then let the version add what it
  // implies.
  m_options &= ~(kArchiveOptionAlignChunks | kArchiveOptionRawIntegers);
  if (flags & kArchiveFlagAligned) m_options |= kArchiveOptionAlignChunks;
  if (flags & kArchiveFlagRawIntegers) m_options |= kArchiveOptionRawIntegers;
  SetFormatVersion(version);
  m_scrambleVariant = static_cast<int32_t>((flags & kArchiveScrambleMask) >> kArchiveScrambleShift);
}

bool CObjectArchive::WriteToArchive(IArchiveStream& stream) const {
  // With nothing to write the result is false, just as when the stream refuses the bytes. The
  // block goes out as it stands, so it should have been finished first if it is to be compressed.
  if (!m_data || m_size <= 0) return false;
  return stream.Write(m_data, static_cast<size_t>(m_size));
}
