#pragma once
// The program's one growable byte buffer: a BlockHandle whose block is
// {capacity, length, bytes}. It carries 8-bit text, UTF-8, UTF-16, lists of
// packed texts, raw records and whole files. Text normally has an uncounted
// terminator after its last counted byte; the operations that count it say so.
//
// Every block holds one spare byte after its `capacity` bytes, so that a
// zero always follows the counted bytes without changing the capacities the
// growth rules produce: every change of the length writes it, and CStr only
// reads (two threads may read one buffer). Blocks therefore move only
// between TextBuffers (TakeOver, Swap). Lengths and positions
// given by callers are kept within the block. Growth roughly doubles a
// block, but never past the largest one (2 GiB - 1 bytes), so a buffer beyond
// 1 GiB still grows to what it needs; a size that does not fit 32 bits
// throws std::bad_alloc.

#include <cstddef>
#include <cstdint>

#include "foundation/containers/BlockHandle.h"

class Bstr;

struct ByteSpan {
  const char* data = nullptr;
  int32_t length = 0;
};

// The shared empty text: reads as an empty 8-bit and an empty UTF-16 text.
alignas(4) extern const char kEmptyText[4];
inline const char16_t* EmptyWideText() { return reinterpret_cast<const char16_t*>(kEmptyText); }

class TextBuffer : public BlockHandle {
 public:
  TextBuffer() noexcept = default;

  // --- room and length
  char* ResetWithCapacity(int32_t n);
  char* PrepareReceive(int32_t n);
  char* PrepareReceive40() { return PrepareReceive(40); }
  char16_t* PrepareReceiveWide(int32_t units);
  void FixWideLength(int32_t n);
  char* EnsureRoom(int32_t n);
  char* AppendRoom(int32_t n);
  char* Allocate(int32_t n);
  char* ReserveAt(int32_t offset, int32_t n);
  void Truncate(int32_t n) noexcept;
  void SetEnd(const void* end) noexcept;
  void AddLength(int32_t n) noexcept;
  void Clear() noexcept;
  void Free() noexcept;

  // --- access
  bool IsEmpty() const noexcept { return GetLength() == 0; }
  int32_t GetLength() const noexcept { return m_block ? HeaderWord(1) : 0; }
  int32_t GetCapacity() const noexcept { return m_block ? HeaderWord(0) : 0; }
  char* GetChars() const noexcept { return static_cast<char*>(GetData()); }
  uint8_t* GetBytes() const noexcept { return static_cast<uint8_t*>(GetData()); }
  char16_t* GetWideChars() const noexcept { return static_cast<char16_t*>(GetData()); }
  char* GetDataIfAtLeast(int32_t n) const noexcept;
  // Always terminated 8-bit text: the counted bytes, followed by the zero
  // that every change of the length puts after them. Nothing is written.
  const char* CStr() const noexcept;
  ByteSpan GetSpan() const noexcept;
  bool Equals(const TextBuffer& other) const noexcept;
  Bstr ToBSTR() const;
  Bstr ToBSTRRange(int32_t first, int32_t last) const;

  // --- assigning
  void Assign(const void* src, int32_t n);
  void AssignPadded(const void* src, int32_t n, int32_t pad);
  void AssignString(const char* text);
  void AssignStringBom(const char* text, bool withBom);
  void AssignChar(char byte);
  void AssignWideChar(char16_t unit);
  void CopyFrom(const TextBuffer& other);
  void CopyWideTerminated(const TextBuffer& other);
  void TakeOver(TextBuffer& other) noexcept;
  void Swap(TextBuffer& other) noexcept { BlockHandle::Swap(other); }

  // --- inserting, removing, replacing
  void InsertBytes(int32_t pos, const void* src, int32_t n);
  void PrependBytes(const void* src, int32_t n) { InsertBytes(0, src, n); }
  void PrependByte(char b) { InsertBytes(0, &b, 1); }
  void PrependWideChar(char16_t u) { InsertBytes(0, &u, 2); }
  void PrependTab() { PrependWideChar(u'\t'); }
  void RemoveBytes(int32_t pos, int32_t n);
  void ReplaceBytes(int32_t pos, int32_t oldLen, const void* src, int32_t newLen);
  void ReplaceElementText(const char* tag, const char* text);
  void ReplaceElementTextWide(const char* tag, const char16_t* text);
  void ReplaceElementTextHtml(const char* tag, const char16_t* text);

  // --- appending
  void Append(const void* src, int32_t n);
  void AppendBuffer(const TextBuffer& other);
  void AppendByte(char b);
  void AppendByteRepeated(char b, int32_t n);
  void AppendWideCharRepeated(char16_t u, int32_t n);
  int32_t TerminateNarrow();
  void TerminateWide();
  void AppendInt32(int32_t v);
  // Returns the buffer's new length. Values from 2^31 on have no packed form:
  // nothing is appended and -1 is returned.
  int32_t AppendPackedInt(uint32_t v);
  void AppendString(const char* text);
  void AppendStringZ(const char* text);
  void AppendWideChar(char16_t u);
  void AppendWideCharZ(char16_t u);
  void AppendWideString(const char16_t* text);
  void AppendWideStringN(const char16_t* text, int32_t n);
  void AppendLatin1AsWide(const char* text);
  void AppendUtf8AsWide(const char* text);
  void AppendRangeAsWide(const char* begin, const char* end);
  void AppendMarkedAsWide(const char* packed);
  void AppendWideAsUtf8Z(const char16_t* text);
  const char* SetFromWideAsUtf8(const char16_t* text);
  char* ResetTerminated();
  char* CStrTerminated();
  char16_t* AppendWideTerminator();
  void AppendSafeFileName(const char* packed, int32_t maxUnits);
  void AppendLengthPrefixed(const TextBuffer& other);

  // --- reading with a cursor (a byte offset owned by the caller). Every
  // count read is checked against the bytes present before anything is
  // allocated; a failed read leaves the cursor where it was.
  bool ReadBytes(int32_t& cursor, void* dst, int32_t n) const;
  bool ReadPackedInt(int32_t& cursor, uint32_t& value) const;
  bool ReadLengthPrefixed(int32_t& cursor, TextBuffer& out) const;
  bool ReadLengthPrefixedWide(int32_t& cursor, TextBuffer& out) const;

  // --- files and resources (paths are native UTF-8 paths; the program's
  // stored Windows-form paths are converted before they get here)
  // 0, or 2, 5, 32 (every other open or read failure is 2); a file of 2 GiB or
  // more is refused with 8 (not enough memory) instead of being cut.
  uint32_t LoadFromFile(const char* path, bool dropCtrlZ);
  uint32_t LoadFromFileAnsiPath(const char* ansiPath);
  uint32_t SaveToFile(const char* path) const;
  uint32_t SaveToFileWithTime(const char* path, const char* timeText) const;
  uint32_t SaveToFileReportError(const char* path) const;
  // Reads a stored block of `available` bytes at `source` (which is only
  // read); true when the buffer received it, with `consumed` set to the bytes
  // read. On failure the buffer is left as it was (a rejected header) or
  // empty (bad contents).
  bool LoadStoredBlock(const uint8_t* source, size_t available, bool hasKeyByte, size_t* consumed = nullptr);

 private:
  // Every length change goes through here (or Regrow), which keeps the
  // terminator after the counted bytes current. An empty text reads as
  // kEmptyText, so emptying leaves the first byte alone.
  void SetLength(int32_t n) noexcept {
    HeaderWord(1) = n;
    if (n > 0) DataOf(m_block)[n] = 0;
  }
  static void* NewBlock(int64_t capacity);
  static char* DataOf(void* block) noexcept { return static_cast<char*>(block) + kHeaderSize; }
  void ReplaceBlock(void* block) noexcept {
    FreeBlock(m_block);
    m_block = block;
  }
  // A new block of `capacity` bytes holding the first `keep` bytes.
  char* Regrow(int64_t capacity, int32_t keep);
  // True when p points into this buffer's block, whose bytes may move or be
  // overwritten by the operation about to run.
  bool Owns(const void* p) const noexcept;
};

// Walks zero-terminated strings that end with an empty string.
struct StringListCursor {
  const TextBuffer* buffer = nullptr;
  int32_t offset = 0;
  // The string at the offset (the empty string at the end, also once the
  // counted bytes are used up); null without a block. A last string without
  // its terminator ends at the counted bytes.
  const char* Next();
};
