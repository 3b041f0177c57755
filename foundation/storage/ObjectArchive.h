#pragma once
// The binary object archive: graphs of objects written into one memory block
// and read back. Each object moves its own fields through its Serialize
// operation with the transfer operations below, which read or write by the
// archive's mode; references between objects become identity numbers in the
// load/save form and stay pointers in the in-process memory form. The archive
// also carries the passes over an object graph that move no bytes (collecting,
// marking, replacing and dropping references, gathering texts, rebuilding
// back references): objects see the pass in the mode word.
//
// Block layout (little-endian):
//   0   magic 0xDA1E190E
//   4   format version: 0x20400, or 0x10000 for the old format
//   8   flags: bit 16 load/save form, bit 17 chunks aligned to 4, bit 18
//       integers and references as raw 32-bit words, bits 21-26 the scramble
//       variant of the body
//   12  8 bytes: the writer's version text "3.0.0.7" zero-padded (load/save
//       form); a token of this process (memory form). The old format's
//       load/save header stops at 12.
//   20  (12) root chunk length, signed: > 0 the chunk follows (this word
//       included); < 0 the body is compressed and holds -length zlib bytes;
//       0 no data
//   24  (16) compressed only: the root chunk length before compression
//   28  (20) compressed only: the zlib bytes, word-permuted
// Object chunk: a 32-bit length (itself included), the type code (1 byte; 4
// in the old format; in the memory form 4 bytes and the object's address),
// the object's data, zero padding to a multiple of 4 with the aligned option.
// Counts, integers and references: packed (below 0x40 one byte, below 0x4000
// two bytes big-endian with 0x40 set, else four bytes big-endian with 0x80
// set) or raw 32-bit words with the raw option.
//
// Everything read from a block is checked against the bytes left and caps
// before anything is allocated; failures throw CStorageException. The graph
// operations catch it, report it to the user and return null.
//
// Only the load/save form (header bit 16) is accepted from files, the
// clipboard or the network; a block of the memory form carries object
// addresses and is only read back inside the process that wrote it (its
// header carries that process's token).

#include <cstddef>
#include <cstdint>
#include <exception>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/containers/PtrArray.h"
#include "foundation/text/TextBuffer.h"

class CObjectArchive;

// ---------------------------------------------------------------------------
// Constants

inline constexpr uint32_t kArchiveMagic = 0xDA1E190Eu;
inline constexpr uint32_t kArchiveFormatCurrent = 0x20400;
inline constexpr uint32_t kArchiveFormatOld = 0x10000;
// The version text written into load/save headers.
inline constexpr char kArchiveWriterVersion[] = "3.0.0.7";

// Header flag bits.
inline constexpr uint32_t kArchiveFlagFileForm = 0x10000;
inline constexpr uint32_t kArchiveFlagAligned = 0x20000;
inline constexpr uint32_t kArchiveFlagRawIntegers = 0x40000;
inline constexpr int kArchiveScrambleShift = 21;
inline constexpr uint32_t kArchiveScrambleMask = 0x3Fu << kArchiveScrambleShift;

// Options.
inline constexpr uint32_t kArchiveOptionNoScramble = 1;
inline constexpr uint32_t kArchiveOptionAlignChunks = 2;
inline constexpr uint32_t kArchiveOptionRawIntegers = 4;

// Mode bits and modes.
inline constexpr uint32_t kArchiveReading = 0x10000;
inline constexpr uint32_t kArchiveWriting = 0x20000;
inline constexpr uint32_t kArchiveDataPass = 0x30000;
inline constexpr uint32_t kArchiveFullPass = 0x100000;  // the memory forms
inline constexpr uint32_t kArchiveFileForm = 0x200000;  // the load/save forms
inline constexpr uint32_t kArchiveModeReadMemory = 0x110000;
inline constexpr uint32_t kArchiveModeWriteMemory = 0x120000;
inline constexpr uint32_t kArchiveModeLoad = 0x210000;
inline constexpr uint32_t kArchiveModeSave = 0x220000;
// Passes over the object graph that move no bytes.
inline constexpr uint32_t kArchivePassCollectRoots = 1;
inline constexpr uint32_t kArchivePassCollectReferenced = 2;
inline constexpr uint32_t kArchivePassMark = 3;
inline constexpr uint32_t kArchivePassReplaceReferences = 4;
inline constexpr uint32_t kArchivePassDropReferences = 5;
inline constexpr uint32_t kArchivePassTexts = 6;
inline constexpr uint32_t kArchivePassBackReferences = 7;

// Kind code asked of an object met through a reference while the reachable
// graph is collected: objects that answer it (drawn objects) are not pulled
// in by references; they take part only as roots.
inline constexpr int32_t kArchiveKindNotCollected = 267;
// Bit of the identity word that FindObjectByType sets on the object found.
inline constexpr uintptr_t kArchiveFoundMark = 0x20000000;
// Type code of the archive's own container of a saved graph.
inline constexpr int32_t kArchiveContainerType = 1;
// Deepest nesting of objects inside objects, writing and reading alike.
inline constexpr int kArchiveMaxNesting = 256;
// The most objects, references or items one count may announce.
inline constexpr uint32_t kArchiveMaxCount = 0xFFFFFF;
// The longest text of the ANSI text form.
inline constexpr int32_t kArchiveMaxAnsiText = 32000;

// ---------------------------------------------------------------------------
// Objects

// What the archive needs of an object. The document model's object root
// derives from it; tests use small kinds of their own.
class IArchiveObject {
 public:
  IArchiveObject() noexcept = default;
  virtual ~IArchiveObject();
  IArchiveObject(const IArchiveObject&) = delete;
  IArchiveObject& operator=(const IArchiveObject&) = delete;

  // The concrete type code (1-255 in the current format's chunks; 0 is the
  // null object).
  virtual int32_t GetTypeCode() const = 0;
  // The object itself when it is of that kind, else null.
  virtual IArchiveObject* QueryKind(int32_t kind);
  // Moves the object's fields through the archive in its mode.
  virtual void Serialize(CObjectArchive& archive);
  // Asked in the reference-replacing pass for a referenced object whose
  // scratch word is 0 (it is going away): the object that takes its place,
  // or null (the reference is dropped).
  virtual IArchiveObject* GetReferenceSubstitute();

  // The scratch word belongs to the operation running over a list of
  // objects; the reference-replacing pass reads it as an object pointer, and
  // a caller that saves one object alone may keep identity numbers in its
  // low 24 bits. Saving a graph never touches it (the archive keeps its own
  // numbering), so two threads may save one graph at once.
  uintptr_t GetScratch() const noexcept { return m_scratch; }
  void SetScratch(uintptr_t value) noexcept { m_scratch = value; }
  uint32_t GetIdentityNumber() const noexcept { return static_cast<uint32_t>(m_scratch & 0xFFFFFF); }

  // The objects that refer to this one (not owned); the back-reference pass
  // adds to it.
  PtrArray& BackReferences() noexcept { return m_backReferences; }
  const PtrArray& BackReferences() const noexcept { return m_backReferences; }

 private:
  uintptr_t m_scratch = 0;
  PtrArray m_backReferences;
};

// Makes a new object of a type code, or null for a code it does not know.
using ArchiveObjectFactory = IArchiveObject* (*)(int32_t typeCode);
// The program-wide factory (the document model installs its own); returns
// the previous one. Archives use it unless given one of their own.
ArchiveObjectFactory SetArchiveObjectFactory(ArchiveObjectFactory factory);
ArchiveObjectFactory GetArchiveObjectFactory();
// The kind every object a loaded reference list names must answer when the
// list asks no kind of its own (0, the default: any object); returns the
// previous one. The document model sets the kind all its objects answer, so
// that damaged data naming another object (a colour record) in a list is
// refused instead of being read as one of them.
int32_t SetArchiveListKind(int32_t kind);
int32_t GetArchiveListKind();
// The kind every loaded member of an array of reference arrays must answer
// when its caller names none (0: the list kind above). Such arrays hold an
// object's references per field, to records; anything else read there is
// damage, refused with code 5 before anything can call through it.
int32_t SetArchiveNestedListKind(int32_t kind);
int32_t GetArchiveNestedListKind();

// ---------------------------------------------------------------------------
// Errors

// The version of an archive written by another format version.
struct ArchiveVersionInfo {
  uint32_t version = 0;
  char text[16] = {};  // zero-terminated
};

class CStorageException : public std::exception {
 public:
  enum Code : int32_t {
    kInvalidHeader = 0,     // bad magic or header flag missing
    kWrongVersion = 1,      // another format version (see GetVersion)
    kEndOfFile = 2,         // read past the end of the data
    kOutOfMemory = 3,       // out of memory while decompressing
    kUnknownType = 4,       // unknown type code
    kCorrupted = 5,         // mismatching data, failed decompression or unscrambling
    kNoHeader = 6,          // no header
    kNoObjectTransfer = 7,  // object transfer in a mode that moves no objects
  };

  explicit CStorageException(int32_t code) noexcept : m_code(code) {}
  CStorageException(int32_t code, const ArchiveVersionInfo& version) noexcept
      : m_code(code), m_version(version), m_hasVersion(true) {}

  int32_t GetCode() const noexcept { return m_code; }
  // The version record of code 1, else null.
  const ArchiveVersionInfo* GetVersion() const noexcept { return m_hasVersion ? &m_version : nullptr; }
  // The message identifier of the code (64-67); 0 for code 1, which has a
  // dialog of its own.
  uint32_t GetMessageId() const noexcept;
  // The localized message text (UTF-8) of the code; for code 1 the text of
  // an invalid header.
  const char* GetMessageText() const;
  const char* what() const noexcept override;

 private:
  int32_t m_code;
  ArchiveVersionInfo m_version;
  bool m_hasVersion = false;
};

// Shows a storage error to the user: code 1 through the file-version
// handler, every other code as message 63 with the file name (UTF-8) and the
// code's message, in an error box.
void ReportStorageException(const CStorageException& e, const char* fileName);
void ReportStorageException(const CStorageException& e, const char16_t* fileName);

// The Incorrect File Version dialog belongs to the online services; until it
// is installed, code 1 is shown as an invalid header. The handler receives
// the file name (UTF-8) and the writer's version.
using IncorrectFileVersionHandler = void (*)(const char* fileName, const ArchiveVersionInfo& version);
IncorrectFileVersionHandler SetIncorrectFileVersionHandler(IncorrectFileVersionHandler handler);

// ---------------------------------------------------------------------------
// Byte streams

// A sequential byte stream under the archive (a stream of a compound file);
// LoadFromArchive reads exactly one archive from it.
class IArchiveStream {
 public:
  virtual ~IArchiveStream() = default;
  virtual bool IsStoring() const = 0;
  // Reads up to n bytes; returns the count read (less at the end).
  virtual size_t Read(void* destination, size_t n) = 0;
  virtual bool Write(const void* source, size_t n) = 0;
};

// ---------------------------------------------------------------------------
// The archive

class CObjectArchive {
 public:
  CObjectArchive() noexcept;
  ~CObjectArchive();
  CObjectArchive(const CObjectArchive&) = delete;
  CObjectArchive& operator=(const CObjectArchive&) = delete;

  // --- settings
  uint32_t GetOptions() const noexcept { return m_options; }
  void SetOptions(uint32_t options) noexcept { m_options = options & 0xFF; }
  int32_t GetScrambleVariant() const noexcept { return m_scrambleVariant; }
  void SetScrambleVariant(int32_t variant) noexcept { m_scrambleVariant = variant; }
  uint32_t GetFormatVersion() const noexcept { return m_version; }
  // 0x10000 also sets the aligned and raw-integer options.
  void SetFormatVersion(uint32_t version) noexcept;
  bool IsOldFormat() const noexcept { return m_version == kArchiveFormatOld; }
  void SetObjectFactory(ArchiveObjectFactory factory) noexcept { m_factory = factory; }
  // The table that resolves identity numbers while loading (number n is item
  // n - 1); null otherwise.
  PtrArray* GetObjectTable() const noexcept { return m_objectTable; }
  void SetObjectTable(PtrArray* table) noexcept { m_objectTable = table; }
  // A 16-byte digest of the last body saved. SaveGraphToBlock compares the
  // body with it: equal bodies clear the registration and give no block
  // (nothing changed, nothing to write); different ones update it.
  void SetChangeCheckDigest(uint8_t* digest) noexcept { m_changeDigest = digest; }
  uint8_t* GetChangeCheckDigest() const noexcept { return m_changeDigest; }
  bool WasUnchanged() const noexcept { return m_unchanged; }
  // The mapping that the reference-replacing pass (4) redirects through:
  // a mapped reference becomes its target (null: the reference goes), any
  // other reference stays as it is. Without a mapping the pass reads the
  // referred objects' scratch words. The caller keeps the map alive while
  // the pass runs.
  using ReferenceMap = std::unordered_map<const IArchiveObject*, IArchiveObject*>;
  void SetReferenceMap(const ReferenceMap* map) noexcept { m_referenceMap = map; }
  const ReferenceMap* GetReferenceMap() const noexcept { return m_referenceMap; }
  // The name shown with errors (UTF-8).
  void SetFileName(const char* name);
  // The code of the last storage error caught by a graph operation, -1 for
  // none.
  int32_t GetLastError() const noexcept { return m_lastError; }

  // --- mode
  uint32_t GetMode() const noexcept { return m_mode; }
  // A reading mode rewinds (position and size 0); a writing mode starts the
  // block with the header; a pass only sets the mode.
  void SetMode(uint32_t mode);
  bool IsReading() const noexcept { return (m_mode & kArchiveReading) != 0; }
  bool IsWriting() const noexcept { return (m_mode & kArchiveWriting) != 0; }
  bool IsDataPass() const noexcept { return (m_mode & kArchiveDataPass) != 0; }
  bool IsFullPass() const noexcept { return (m_mode & kArchiveFullPass) != 0; }
  bool IsFileForm() const noexcept { return (m_mode & kArchiveFileForm) != 0; }
  bool IsMemoryForm() const noexcept { return IsDataPass() && !IsFileForm(); }
  // The object being serialised (set by the archive while it serialises one;
  // the back-reference pass registers it with what it refers to).
  IArchiveObject* GetCurrentObject() const noexcept { return m_current; }
  void SetCurrentObject(IArchiveObject* object) noexcept { m_current = object; }

  // --- the block
  const uint8_t* GetData() const noexcept { return m_data; }
  int32_t GetPosition() const noexcept { return m_position; }
  int32_t GetSize() const noexcept { return m_size; }
  int32_t GetCapacity() const noexcept { return m_capacity; }
  bool OwnsBlock() const noexcept { return m_owned; }
  // A position within the valid bytes.
  void SetPosition(int32_t position);
  // Room for n more bytes at the position.
  void Reserve(int32_t n);
  // Capacity for at least `needed` bytes: needed + 2 x capacity + 1000.
  void Grow(int32_t needed);
  // Writes n bytes at the position; the size grows to cover them.
  void Append(const void* source, int32_t n);
  // Reads n bytes from the position; code 2 past the size, before any byte
  // is copied.
  void Read(void* destination, int32_t n);
  // n bytes at the position, for the caller to fill; the position advances.
  uint8_t* ReserveAt(int32_t n);
  // Position and size 0 (the block is kept).
  void Rewind() noexcept;
  // Takes a whole archive as the block: 1 copy, 2 borrow (the caller keeps
  // it alive and unchanged), 3 take ownership (malloc'd, e.g. detached from
  // an archive). Checks the header (and the form the mode needs), sets the
  // size from the header and the position after the header.
  enum BlockUse : int { kCopy = 1, kBorrow = 2, kTakeOwnership = 3 };
  void SetBlock(const void* block, size_t available, int use);
  // 1 a malloc'd copy, 2 the block itself, 3 the block detached (malloc'd;
  // the archive is left empty). Sizes: GetSize() before the call.
  uint8_t* GetBlock(int use);
  // The valid bytes into a text buffer.
  void CopyBlockTo(TextBuffer& out) const;

  // --- header
  // Writes the header for the current mode, format and options at the start;
  // position and size end after it.
  void WriteHeader();
  // Checks a header: code 6 without one (fewer than 12 bytes), 0 for a wrong
  // magic; versions 0x20400 and 0x10000 give true. Any other version fills
  // the record and gives false, or raises 1 without a record.
  static bool CheckHeader(const void* header, size_t available, ArchiveVersionInfo* out);
  // Header size of a block: 12 for the old load/save form, else 20.
  static int32_t HeaderSize(const void* header);
  // The archive's total size from its header: header + length, or header +
  // 8 + |length| when compressed; 0 with no data, a bad magic or a length
  // that cannot be (the most negative one, a total beyond 2 GiB).
  static int64_t ArchiveSize(const void* header);
  // Whole archives of this process (their headers are trusted).
  static uint8_t* CopyArchive(const void* header);
  static bool EqualArchives(const void* a, const void* b);
  static bool EqualBodies(const void* a, const void* b);
  static uint32_t HashBody(const void* header);

  // --- transfers (direction by mode; nothing in the passes unless said)
  void Transfer(void* data, int32_t n);
  void TransferUInt8(uint8_t& value);
  // Four raw bytes.
  void TransferInt32(int32_t& value);
  void TransferUInt32(uint32_t& value);
  // A packed integer (raw 32 bits with the raw option). The packed form
  // holds 0 to 0x7FFFFFFF: writing a negative value raises 5.
  void TransferInt(int32_t& value);
  // The buffer's bytes with a packed length; read back with an uncounted
  // terminator.
  void TransferText(TextBuffer& text);
  // The ANSI text form of a PackedText buffer (WriteTextAnsi / ReadTextAnsi
  // by direction).
  void TransferTextAnsi(TextBuffer& packedText);
  // Length 1 byte (below 128) or 2 bytes (0x8000 | length, big-endian, at
  // most 32000) and the text in the ANSI code page with CR LF line ends.
  void WriteTextAnsi(const char* packedText);
  // Reads that form into a PackedText (terminator counted).
  void ReadTextAnsi(TextBuffer& packedText);
  // Zero-terminated 8-bit text.
  void WriteString(const char* text);
  void ReadString(TextBuffer& text);

  // One object chunk into or out of the slot. Reading into an empty slot
  // makes the object through the factory (code 4 when nothing is made);
  // an object in the slot must have the chunk's type (else 5). Raises 7 in
  // the passes.
  void TransferObject(IArchiveObject*& slot);
  template <class T>
  void TransferObject(T*& slot);
  // The same for an object that is part of its owner (a member, or one it
  // keeps for good): read into it, never replaced or freed; a null chunk or
  // one of another type raises 5.
  void TransferObjectInPlace(IArchiveObject& object);
  // A reference. Load: the identity number through the object table; save:
  // the identity number (0 for an object outside the saved graph); memory
  // forms: the pointer. Pass 2 collects the referenced object, pass 4
  // replaces the reference by the object's scratch word, pass 7 registers
  // the current object with it.
  void TransferObjectRef(IArchiveObject*& ref);
  // The same for a typed field: a loaded object of another class raises 5.
  template <class T>
  void TransferObjectRef(T*& ref);
  // An array of owned objects (the array holds IArchiveObject pointers).
  // Writing skips the nulls (the array stays as it is) and writes the count
  // and each object.
  // Reading reads into the objects already there by position (surplus ones
  // are deleted); the first array read in load mode without an object table
  // is the graph's table: it is read twice, the second time with itself as
  // the table, so that references resolve.
  void TransferObjectArray(PtrArray& array);
  // An array of references: only references that survive (identity number
  // not 0 when saving, non-null pointers in memory) are written and counted.
  // With a kind, a loaded object that is not of it raises 5. Pass 5 drops
  // the null entries.
  void TransferRefArray(PtrArray& array, int32_t kind = 0);
  // An array of reference arrays, kept by position; pass 5 deletes the
  // nested arrays it empties. Loaded members must be of the kind (without
  // one, of the nested list kind), else 5.
  void TransferArrayOfRefArrays(PtrArrayOfArrays& arrays, int32_t kind = 0);
  // Pass 6: the text lists met (ArchiveTransferItems) are gathered here.
  void CollectText(TextBuffer* text);
  const PtrArray& GetCollectedTexts() const noexcept { return m_texts; }

  // --- graphs
  // Adds a root of the graph to save (pass 1).
  void AddRoot(IArchiveObject* object);
  // Collects everything reachable from the roots (pass 2), numbers it and
  // writes it in a container; with `finish`, compresses the body when that
  // makes it smaller (after the change check) and scrambles it unless the
  // no-scramble option is set. Returns the block (GetSize bytes), or null on
  // error (reported) and when the change check found the body unchanged
  // (WasUnchanged; the block is then dropped, never handed out). The graph
  // is only read: nothing of it, scratch words included, is written.
  const uint8_t* SaveGraphToBlock(bool finish);
  // Load mode, the block (borrowed), then LoadGraph.
  PtrArray* LoadGraphFromBlock(const void* block, size_t available);
  // Unscrambles and decompresses the block set by SetBlock or
  // LoadFromArchive and reads the container. Returns the loaded objects
  // (the caller owns them; the list lives with the archive), or null on
  // error (reported; nothing loaded is left behind).
  PtrArray* LoadGraph();
  // The collected (saved or loaded) objects.
  PtrArray& GetCollectedObjects() noexcept { return m_collected; }
  // The first collected object of that type, marked and serialised in pass 3.
  IArchiveObject* FindObjectByType(int32_t typeCode);
  // One object as the root chunk (no container).
  const uint8_t* SaveObjectToBlock(IArchiveObject* object, bool finish);
  // Reads one object saved so into `object`, or into a new one when null.
  // Returns it, or null on error (reported; an object made here is deleted).
  IArchiveObject* LoadObject(const void* block, size_t available, IArchiveObject* object = nullptr);
  // A copy of the graph reachable from root: saved (pass 1 and 2, no
  // compression) and read back from the block. Returns the copy of root;
  // the other copies are the collected objects (all the caller's). Null on
  // error (reported). The data object's clone builds on it.
  IArchiveObject* CloneGraph(IArchiveObject* root);
  // Copies source into target (same type) through the memory form.
  bool CloneObjectInMemory(IArchiveObject* target, IArchiveObject* source);
  // A stream that is loading: reads exactly one archive (load/save form)
  // into the block, ready for LoadGraph or TransferObject; raises 0 for a
  // missing flag or a short read. A storing stream sets the save mode.
  void LoadFromArchive(IArchiveStream& stream);
  // Writes the valid bytes to the stream.
  bool WriteToArchive(IArchiveStream& stream) const;
  // Cuts the objects' references to the map's keys, all objects alive: the
  // reference-replacing pass through the map, then the dropping pass (the
  // current format's references, whatever the archive's format). For
  // objects a load made that go before the rest (a failed load, an object
  // taken out of what a load gave).
  void CutReferences(const PtrArray& objects, const ReferenceMap& gone) noexcept;
  // Reports through ReportStorageException with the archive's file name and
  // records the code.
  void ReportStorageError(const CStorageException& e);

 private:
  friend class ArchiveNestingGuard;
  bool IsRawIntegers() const noexcept { return (m_options & kArchiveOptionRawIntegers) != 0; }
  bool IsAligned() const noexcept { return (m_options & kArchiveOptionAlignChunks) != 0; }
  int32_t CurrentHeaderSize() const noexcept;
  int32_t BytesLeft() const noexcept { return m_size - m_position; }
  void EnsureOwned();
  void FreeBlock() noexcept;
  void WriteUInt32At(int32_t offset, uint32_t value);
  void WriteCount(uint32_t value);
  uint32_t ReadCount(int32_t minBytesPerItem, uint32_t maxValue);
  uint32_t ReadPacked();
  void WritePointer(const void* p);
  void* ReadPointer();
  uint32_t SavedIdentity(const IArchiveObject* object) const;
  IArchiveObject* ResolveIdentity(uint32_t number) const;
  void ReferencePass(IArchiveObject*& ref);
  void AddBackReference(IArchiveObject& target);
  static void CheckKind(const IArchiveObject* object, int32_t kind);
  void WriteObjectChunk(IArchiveObject* object);
  // A root chunk (mayDelete false) must not be the null object.
  void ReadObjectChunk(IArchiveObject*& slot, bool mayDelete);
  void ReadObjectsInto(PtrArray& array, uint32_t count);
  int32_t MinimumChunk() const noexcept;
  void Collect(IArchiveObject* object, bool asRoot);
  void ForgetNumbers() noexcept;
  void FinishBody();
  void PrepareBodyForReading();
  // Frees what a failed graph load made, each object once.
  void FreeFailedLoad(PtrArray& objects) noexcept;
  IArchiveObject* CreateObject(int32_t typeCode) const;

  // memory block
  uint8_t* m_data = nullptr;
  int32_t m_position = 0;
  int32_t m_size = 0;
  int32_t m_capacity = 0;
  bool m_owned = false;
  int32_t m_headerSize = 20;

  uint32_t m_options = 0;
  int32_t m_scrambleVariant = 0;
  uint32_t m_version = kArchiveFormatCurrent;
  PtrArray* m_objectTable = nullptr;
  uint32_t m_mode = 0;
  IArchiveObject* m_current = nullptr;
  ArchiveObjectFactory m_factory = nullptr;
  const ReferenceMap* m_referenceMap = nullptr;

  PtrArray m_collected;  // saved or loaded objects
  // Objects met while collecting a graph, and the identity numbers of the
  // collected ones while the graph is written.
  std::unordered_set<const IArchiveObject*> m_visited;
  std::unordered_map<const IArchiveObject*, uint32_t> m_numbers;
  PtrArray m_texts;  // text lists gathered in pass 6

  uint8_t* m_changeDigest = nullptr;
  bool m_unchanged = false;
  bool m_inFirstRead = false;
  bool m_archiveNumbering = false;  // identity numbers are the archive's own
  uint32_t m_loadCount = 0;  // objects announced by the graph's table
  int m_depth = 0;
  int32_t m_lastError = -1;
  TextBuffer m_fileName;
};

template <class T>
void CObjectArchive::TransferObject(T*& slot) {
  IArchiveObject* object = slot;
  try {
    TransferObject(object);
  } catch (...) {
    slot = dynamic_cast<T*>(object);
    throw;
  }
  T* typed = dynamic_cast<T*>(object);
  if (object && !typed) {
    // A chunk of another class in this slot: corrupted data.
    if (object != static_cast<IArchiveObject*>(slot)) delete object;
    throw CStorageException(CStorageException::kCorrupted);
  }
  // Only a read changes the slot; writing leaves the graph untouched.
  if (typed != slot) slot = typed;
}

template <class T>
void CObjectArchive::TransferObjectRef(T*& ref) {
  IArchiveObject* object = ref;
  TransferObjectRef(object);
  T* typed = dynamic_cast<T*>(object);
  if (object && !typed) throw CStorageException(CStorageException::kCorrupted);
  if (typed != ref) ref = typed;
}
