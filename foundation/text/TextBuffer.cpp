/*
 * Keeps a growable run of bytes, holding 8-bit or UTF-16 text or binary data, in one block that
 * stores its capacity and length ahead of the data. Assigning, inserting and appending go through
 * the same steps: check the new size, move to a larger block if needed, copy, then set the length.
 * Growth can move the block, so pointers obtained earlier go stale, and sources lying inside the
 * buffer get special handling. Some methods count the terminator in the length and others leave it
 * just past the end; callers must know which form they hold. Cursor reads, file loading and
 * stored-block decoding build on these operations.
 */
#include "foundation/text/TextBuffer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/containers/ByteOrder.h"
#include "foundation/services/Messages.h"
#include "foundation/storage/Compression.h"
#include "foundation/storage/FileUtils.h"
#include "foundation/storage/StreamScrambler.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "platform/Bstr.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"

// Stands in for a null pointer where an empty text is returned. Four aligned zero bytes let it be
// read as an empty 8-bit or an empty UTF-16 text. It is shared and constant, so callers must not
// write through it.
alignas(4) const char kEmptyText[4] = {0, 0, 0, 0};

namespace {

// Lengths are 32-bit throughout the buffer, so a text too long for int32_t fails like an
// allocation instead of wrapping to a negative count.
int32_t NarrowLength(const char* text) {
  if (!text) return 0;
  size_t n = std::strlen(text);
  if (n > static_cast<size_t>(INT32_MAX)) throw std::bad_alloc();
  return static_cast<int32_t>(n);
}

// Deflate cannot expand a byte of compressed data into more than 1032 bytes
// of output; a stored size beyond that is corrupt and must not be allocated.
constexpr int64_t kMaxInflateRatio = 1032;

// The capacity a growth rule gives a buffer that must hold `needed` bytes:
// the rule's own, but never past the largest block. Beyond 1 GiB the rule's
// doubled length no longer fits 32 bits, yet the buffer must still grow to
// what it needs; only a need that does not fit fails (as allocation does).
int64_t Grown(int64_t needed, int64_t rule) {
  // The need is tested before the cap is applied: capping first would hand back a block smaller
  // than the caller is about to fill.
  if (needed > INT32_MAX) throw std::bad_alloc();
  return std::min<int64_t>(rule, INT32_MAX);
}

}  // namespace

// ---------------------------------------------------------------- room and length

void* TextBuffer::NewBlock(int64_t capacity) {
  // The block begins with two 32-bit words, capacity then length, and the data follows. One byte
  // beyond the stated capacity is requested, so a terminator fits at data[cap] even when the
  // buffer is full. The bytes between the first and that last one are not initialised.
  int32_t cap = CheckedSize(capacity);
  void* block = AllocateBlock(static_cast<size_t>(cap) + 1);
  auto* words = static_cast<int32_t*>(block);
  words[0] = cap;
  words[1] = 0;
  char* data = DataOf(block);
  data[0] = 0;
  data[cap] = 0;
  return block;
}

// Moves the first keep bytes into a new block of the given capacity. keep is limited to both the
// old length and the new capacity, so shrinking cuts the text. The copy comes before ReplaceBlock
// because the old bytes are needed until then; callers must go on with the returned address.
char* TextBuffer::Regrow(int64_t capacity, int32_t keep) {
  void* block = NewBlock(capacity);
  keep = std::clamp<int32_t>(keep, 0, std::min(GetLength(), static_cast<int32_t>(capacity)));
  if (keep > 0) std::memcpy(DataOf(block), GetChars(), static_cast<size_t>(keep));
  static_cast<int32_t*>(block)[1] = keep;
  DataOf(block)[keep] = 0;
  ReplaceBlock(block);
  return GetChars();
}

// Tells whether a source points into this block, in which case growing or rewriting could destroy
// it before it is read. Addresses are compared as integers because ordering pointers to unrelated
// objects is not defined. The upper bound is inclusive, to cover the spare byte after the
// capacity.
bool TextBuffer::Owns(const void* p) const noexcept {
  if (!m_block || !p) return false;
  auto address = reinterpret_cast<uintptr_t>(p);
  auto data = reinterpret_cast<uintptr_t>(GetChars());
  return address >= data && address <= data + static_cast<uintptr_t>(GetCapacity());
}

// Empties the buffer and makes room for n bytes, reusing a block that is large enough. The old
// text is not carried over. The result is null when there is no block and n is zero or less, so
// such callers must not write through it.
char* TextBuffer::ResetWithCapacity(int32_t n) {
  if (m_block) SetLength(0);
  if (!m_block && n <= 0) return nullptr;
  if (!m_block || GetCapacity() < n) Regrow(n, 0);
  return GetChars();
}

// The length becomes 1, a counted terminator, so the buffer reads as an empty string if whoever
// fills it writes nothing. The real length has to be set after the fill.
char* TextBuffer::PrepareReceive(int32_t n) {
  char* data = ResetWithCapacity(n);
  if (m_block && GetCapacity() >= 1) {
    data[0] = 0;
    SetLength(1);
  }
  return data;
}

// Takes a count of UTF-16 units, terminator included, and doubles it to bytes. The second zero
// byte completes an empty first unit. FixWideLength is the matching step once the units have been
// written.
char16_t* TextBuffer::PrepareReceiveWide(int32_t units) {
  char* data = PrepareReceive(CheckedSize(2 * static_cast<int64_t>(std::max(units, 0))));
  if (data && GetCapacity() >= 2) data[1] = 0;
  return reinterpret_cast<char16_t*>(data);
}

// Sets the length after units were written directly into the block, with the terminator counted. A
// negative n means the count is unknown and the text is scanned for its end. With a capacity of 10
// bytes and n = 3, unit 3 is zeroed; if no earlier unit is zero, the length becomes 2 * 3 + 2 = 8.
void TextBuffer::FixWideLength(int32_t n) {
  if (!m_block) return;
  int32_t units = GetCapacity() / 2;
  char16_t* text = GetWideChars();
  if (units == 0) {
    SetLength(0);
    return;
  }
  // Limiting the index to the last unit keeps the write inside the block when n is as large as the
  // capacity or larger.
  if (n >= 0) text[std::min(n, units - 1)] = 0;
  // The text ends at its first terminator; one that the fill left out is
  // supplied in the last unit, so the length never passes the block.
  int32_t end = 0;
  while (end < units - 1 && text[end]) ++end;
  text[end] = 0;
  SetLength(2 * end + 2);
}

char* TextBuffer::EnsureRoom(int32_t n) {
  // A negative request is a size that wrapped around in the caller, which
  // is about to write that many bytes: refused like one that cannot fit.
  if (n < 0) throw std::bad_alloc();
  // The 32 extra bytes let a series of small appends share the first block.
  if (!m_block) return ResetWithCapacity(CheckedSize(static_cast<int64_t>(n) + 32));
  int64_t length = GetLength();
  // Growing to more than double the length keeps repeated appends from copying the text each time.
  // With length 100, capacity 120 and n = 50, 150 bytes are needed and the new capacity is 50 +
  // 200 + 32 = 282.
  if (GetCapacity() < CheckedSize(length + n)) Regrow(Grown(length + n, n + 2 * length + 32), GetLength());
  return GetChars();
}

// Points at the end of the text with n bytes of room but leaves the length alone; the caller
// writes there and then calls AddLength with what it really used.
char* TextBuffer::AppendRoom(int32_t n) { return EnsureRoom(n) + GetLength(); }

// Unlike ResetWithCapacity, this counts the n bytes at once although their contents are not yet
// set, so the caller must fill them all.
char* TextBuffer::Allocate(int32_t n) {
  char* data = ResetWithCapacity(n);
  if (m_block) SetLength(std::max(n, 0));
  return data;
}

// Gives access to n bytes at an offset, extending the text if they reach past its end. With length
// 10, offset 16 and n = 4, bytes 10 to 15 are zeroed and the length becomes 20. A range inside the
// text leaves the length as it was.
char* TextBuffer::ReserveAt(int32_t offset, int32_t n) {
  offset = std::max(offset, 0);
  n = std::max(n, 0);
  int64_t end = static_cast<int64_t>(offset) + n;
  CheckedSize(end);
  if (!m_block) ResetWithCapacity(CheckedSize(end + 32));
  else if (end >= GetCapacity()) Regrow(Grown(end + 1, GetLength() + end + 32), GetLength());
  int32_t length = GetLength();
  // A gap between the old end and the offset is zeroed, not left undefined.
  if (offset > length) std::memset(GetChars() + length, 0, static_cast<size_t>(offset - length));
  if (end > length) SetLength(static_cast<int32_t>(end));
  return GetChars() + offset;
}

// Can shorten the text but not lengthen it; a negative n empties it.
void TextBuffer::Truncate(int32_t n) noexcept {
  if (m_block && n < GetLength()) SetLength(std::max(n, 0));
}

// For code that wrote through a raw pointer and knows where it stopped. The end must point into
// the current block, so it has to be set before anything that may move the block.
void TextBuffer::SetEnd(const void* end) noexcept {
  if (!m_block) return;
  ptrdiff_t n = static_cast<const char*>(end) - GetChars();
  SetLength(static_cast<int32_t>(std::clamp<ptrdiff_t>(n, 0, GetCapacity())));
}

// The sum is formed in 64 bits and then limited to 0 through the capacity, so a large or negative
// n cannot wrap the length.
void TextBuffer::AddLength(int32_t n) noexcept {
  if (!m_block) return;
  int64_t length = static_cast<int64_t>(GetLength()) + n;
  SetLength(static_cast<int32_t>(std::clamp<int64_t>(length, 0, GetCapacity())));
}

void TextBuffer::Clear() noexcept {
  if (m_block) SetLength(0);
}

void TextBuffer::Free() noexcept { Attach(nullptr); }

// ---------------------------------------------------------------- access

char* TextBuffer::GetDataIfAtLeast(int32_t n) const noexcept {
  return m_block && GetLength() >= n ? GetChars() : nullptr;
}

// An empty buffer yields the shared empty text even when it has a block, so the result is non-null
// but is not necessarily an address in this buffer.
const char* TextBuffer::CStr() const noexcept {
  return GetLength() > 0 ? GetChars() : kEmptyText;
}

ByteSpan TextBuffer::GetSpan() const noexcept {
  int32_t length = GetLength();
  return ByteSpan{length > 0 ? GetChars() : nullptr, length};
}

bool TextBuffer::Equals(const TextBuffer& other) const noexcept {
  int32_t length = GetLength();
  if (length != other.GetLength()) return false;
  return length == 0 || std::memcmp(GetChars(), other.GetChars(), static_cast<size_t>(length)) == 0;
}

// Half the byte length is passed as the unit count, so an odd last byte is dropped and a
// terminator counted in the length becomes one of the units.
Bstr TextBuffer::ToBSTR() const {
  if (GetLength() <= 0) return Bstr();
  return Bstr(GetWideChars(), static_cast<size_t>(GetLength() / 2));
}

// The range is in units, last excluded, and its ends may come in either order: 4 and 2 give units
// 2 and 3.
Bstr TextBuffer::ToBSTRRange(int32_t first, int32_t last) const {
  if (!m_block || GetLength() <= 0) return Bstr();
  if (first > last) std::swap(first, last);
  int32_t units = GetLength() / 2;
  first = std::max(first, 0);
  // This test must come before the clamp below, which requires its lower bound, first, not to
  // exceed units.
  if (first > units) return Bstr();
  // A range wholly before the text is empty, not a negative length.
  last = std::clamp(last, first, units);
  return Bstr(GetWideChars() + first, static_cast<size_t>(last - first));
}

// ---------------------------------------------------------------- assigning

void TextBuffer::Assign(const void* src, int32_t n) { AssignPadded(src, n, 0); }

// Stores n bytes followed by pad zero bytes that are not counted. With n = 5 and pad = 2 the block
// needs 7 bytes and the length is 5. A null src still sets the length to n but copies nothing,
// leaving those bytes for the caller to fill.
void TextBuffer::AssignPadded(const void* src, int32_t n, int32_t pad) {
  n = std::max(n, 0);
  pad = std::max(pad, 0);
  int32_t total = CheckedSize(static_cast<int64_t>(n) + pad);
  if (total == 0) {
    Clear();
    return;
  }
  if (!m_block || GetCapacity() < total) {
    // The source may lie in the block being replaced: copy before freeing.
    void* block = NewBlock(total);
    if (src && n > 0) std::memcpy(DataOf(block), src, static_cast<size_t>(n));
    ReplaceBlock(block);
  } else if (src && n > 0) {
    // The source may overlap the start of this same block, hence memmove. The padding is written
    // after the move so that it cannot overwrite source bytes still to be read.
    std::memmove(GetChars(), src, static_cast<size_t>(n));
  }
  if (pad > 0) std::memset(GetChars() + n, 0, static_cast<size_t>(pad));
  SetLength(n);
}

// The terminator is counted, so "abc" gives length 4, while a null or empty text gives length 0
// rather than 1.
void TextBuffer::AssignString(const char* text) {
  int32_t n = NarrowLength(text);
  if (n == 0) {
    Clear();
    return;
  }
  Assign(text, CheckedSize(static_cast<int64_t>(n) + 1));
}

// Here the terminator is written but not counted, unlike AssignString: "abc" with the mark gives
// length 6 in 7 bytes.
void TextBuffer::AssignStringBom(const char* text, bool withBom) {
  int32_t n = NarrowLength(text);
  int32_t bom = withBom ? 3 : 0;
  if (n + static_cast<int64_t>(bom) == 0) {
    Clear();
    if (m_block) GetChars()[0] = 0;
    return;
  }
  std::string copy;  // the text may be this buffer's own
  // Making room may free the block, and writing the mark first would overwrite the text's opening
  // bytes, so a text from this buffer is moved aside beforehand.
  if (Owns(text)) {
    copy.assign(text, static_cast<size_t>(n));
    text = copy.c_str();
  }
  char* data = ResetWithCapacity(CheckedSize(static_cast<int64_t>(n) + bom + 1));
  if (withBom) std::memcpy(data, "\xEF\xBB\xBF", 3);
  if (n > 0) std::memcpy(data + bom, text, static_cast<size_t>(n));
  data[n + bom] = 0;
  SetLength(n + bom);
}

void TextBuffer::AssignChar(char byte) { Assign(&byte, 1); }

// Writes the unit and a zero unit after it but counts just the first, so the length is 2.
void TextBuffer::AssignWideChar(char16_t unit) {
  char* data = ResetWithCapacity(4);
  std::memcpy(data, &unit, 2);
  data[2] = data[3] = 0;
  SetLength(2);
}

void TextBuffer::CopyFrom(const TextBuffer& other) {
  if (&other == this) return;
  Assign(other.GetChars(), other.GetLength());
}

void TextBuffer::CopyWideTerminated(const TextBuffer& other) {
  AssignPadded(other.GetChars(), other.GetLength(), 2);
}

// Hands over the block itself, with no copying. The test for the same object keeps a buffer from
// detaching and reattaching its own block.
void TextBuffer::TakeOver(TextBuffer& other) noexcept {
  if (&other == this) return;
  Attach(other.Detach());
}

// ---------------------------------------------------------------- inserting, removing

void TextBuffer::InsertBytes(int32_t pos, const void* src, int32_t n) {
  if (n <= 0) return;
  int32_t length = GetLength();
  pos = std::clamp(pos, 0, length);
  int32_t total = CheckedSize(static_cast<int64_t>(length) + n);
  if (!m_block || GetCapacity() < total) {
    void* block = NewBlock(Grown(total, n + 2 * static_cast<int64_t>(length) + 32));
    char* data = DataOf(block);
    if (pos > 0) std::memcpy(data, GetChars(), static_cast<size_t>(pos));
    if (src) std::memcpy(data + pos, src, static_cast<size_t>(n));
    if (length > pos) std::memcpy(data + pos + n, GetChars() + pos, static_cast<size_t>(length - pos));
    ReplaceBlock(block);
  } else {
    char* data = GetChars();
    // A source inside the moving tail is read from where it ends up.
    const char* from = static_cast<const char*>(src);
    // Inserting 2 bytes at position 2 of "abcdef" from a source at "e", index 4, shifts that "e"
    // to index 6; adding n to the pointer follows it there.
    if (from && from >= data + pos && from < data + length) from += n;
    std::memmove(data + pos + n, data + pos, static_cast<size_t>(length - pos));
    if (from) std::memmove(data + pos, from, static_cast<size_t>(n));
  }
  SetLength(total);
}

// A start outside the text is ignored rather than clamped as in InsertBytes, while a count running
// past the end is cut to what is there.
void TextBuffer::RemoveBytes(int32_t pos, int32_t n) {
  int32_t length = GetLength();
  if (!m_block || n <= 0 || pos < 0 || pos >= length) return;
  n = std::min(n, length - pos);
  char* data = GetChars();
  std::memmove(data + pos, data + pos + n, static_cast<size_t>(length - pos - n));
  SetLength(length - n);
}

// Overwrites the part common to both lengths, then removes or inserts just the difference.
// Replacing 5 bytes by 3 overwrites 3 and removes 2; replacing 3 by 5 overwrites 3 and inserts the
// last 2.
void TextBuffer::ReplaceBytes(int32_t pos, int32_t oldLen, const void* src, int32_t newLen) {
  int32_t length = GetLength();
  pos = std::clamp(pos, 0, length);
  oldLen = std::clamp(oldLen, 0, length - pos);
  newLen = std::max(newLen, 0);
  std::string copy;  // the new bytes may be this buffer's own
  const char* from = static_cast<const char*>(src);
  if (Owns(from)) {
    copy.assign(from, static_cast<size_t>(newLen));
    from = copy.data();
  }
  int32_t common = std::min(oldLen, newLen);
  if (from && common > 0) std::memcpy(GetChars() + pos, from, static_cast<size_t>(common));
  if (oldLen > newLen) RemoveBytes(pos + newLen, oldLen - newLen);
  else if (newLen > oldLen) InsertBytes(pos + oldLen, from ? from + common : nullptr, newLen - oldLen);
}

// Replaces what lies between the first exact "<tag>" and the next "<". An opening tag with
// attributes does not match, and without a following "<" the buffer stays unchanged. In
// "<name>old</name>" the 3 bytes from offset 6 are replaced.
void TextBuffer::ReplaceElementText(const char* tag, const char* text) {
  if (!tag || !m_block) return;
  std::string open = std::string("<") + tag + ">";
  const char* data = GetChars();
  const char* end = data + GetLength();
  const char* found = std::search(data, end, open.begin(), open.end());
  if (found == end) return;
  const char* start = found + open.size();
  const char* lt = std::find(start, end, '<');
  if (lt == end) return;
  // Kept as an offset because the replacement may move the block.
  auto pos = static_cast<int32_t>(start - data);
  ReplaceBytes(pos, static_cast<int32_t>(lt - start), text, NarrowLength(text));
  // Puts a zero after the counted text, so the result can also be read as a C string.
  TerminateNarrow();
}

void TextBuffer::ReplaceElementTextWide(const char* tag, const char16_t* text) {
  std::string utf8 = text ? U16ToUtf8(std::u16string_view(text, static_cast<size_t>(WideLength(text)))) : std::string();
  ReplaceElementText(tag, utf8.c_str());
}

// ---------------------------------------------------------------- appending

void TextBuffer::Append(const void* src, int32_t n) {
  if (n <= 0) return;
  int32_t length = GetLength();
  int32_t total = CheckedSize(static_cast<int64_t>(length) + n);
  if (!m_block || GetCapacity() < total) {
    // Copy into the new block before the old one goes: the source may be our own bytes.
    void* block = NewBlock(Grown(total, n + 2 * static_cast<int64_t>(length) + 32));
    if (length > 0) std::memcpy(DataOf(block), GetChars(), static_cast<size_t>(length));
    if (src) std::memcpy(DataOf(block) + length, src, static_cast<size_t>(n));
    ReplaceBlock(block);
  } else if (src) {
    std::memmove(GetChars() + length, src, static_cast<size_t>(n));
  }
  SetLength(total);
}

void TextBuffer::AppendBuffer(const TextBuffer& other) { Append(other.GetChars(), other.GetLength()); }

void TextBuffer::AppendByte(char b) {
  if (!m_block) {
    Regrow(32, 0);
  } else if (GetLength() >= GetCapacity()) {
    Append(&b, 1);
    return;
  }
  int32_t length = GetLength();
  GetChars()[length] = b;
  SetLength(length + 1);
}

void TextBuffer::AppendByteRepeated(char b, int32_t n) {
  if (n <= 0) return;
  Append(nullptr, n);
  std::memset(GetChars() + GetLength() - n, static_cast<unsigned char>(b), static_cast<size_t>(n));
}

void TextBuffer::AppendWideCharRepeated(char16_t u, int32_t n) {
  if (n <= 0) return;
  int32_t bytes = CheckedSize(2 * static_cast<int64_t>(n));
  Append(nullptr, bytes);
  char* out = GetChars() + GetLength() - bytes;
  for (int32_t i = 0; i < n; ++i) std::memcpy(out + 2 * i, &u, 2);
}

// The zero is appended first so that room for it is certain, then taken out of the length. Later
// appends therefore overwrite it and the text stays continuous.
int32_t TextBuffer::TerminateNarrow() {
  AppendByte(0);
  SetLength(GetLength() - 1);
  return GetLength();
}

void TextBuffer::TerminateWide() {
  AppendWideChar(0);
  SetLength(GetLength() - 2);
}

void TextBuffer::AppendInt32(int32_t v) {
  uint8_t bytes[4];
  StoreLe32(bytes, static_cast<uint32_t>(v));
  Append(bytes, 4);
}

// Returns the new length, or -1 with nothing added when StorePackedCount produces no bytes for the
// value.
int32_t TextBuffer::AppendPackedInt(uint32_t v) {
  uint8_t bytes[4];
  const int32_t n = StorePackedCount(bytes, v);
  if (n == 0) return -1;
  Append(bytes, n);
  return GetLength();
}

void TextBuffer::AppendString(const char* text) { Append(text, NarrowLength(text)); }

// The terminator is counted, so a null text still adds one zero byte, whereas AppendString adds
// nothing for it.
void TextBuffer::AppendStringZ(const char* text) {
  int32_t n = NarrowLength(text);
  if (!text) {
    AppendByte(0);
    return;
  }
  Append(text, CheckedSize(static_cast<int64_t>(n) + 1));
}

void TextBuffer::AppendWideChar(char16_t u) {
  int32_t length = GetLength();
  if (m_block && static_cast<int64_t>(length) + 2 <= GetCapacity()) {
    // The length may be odd after byte appends, so the unit is copied bytewise instead of being
    // stored through a char16_t pointer.
    std::memcpy(GetChars() + length, &u, 2);
    SetLength(length + 2);
  } else {
    Append(&u, 2);
  }
}

void TextBuffer::AppendWideCharZ(char16_t u) {
  char16_t units[2] = {u, 0};
  Append(units, 4);
}

void TextBuffer::AppendWideString(const char16_t* text) {
  int32_t n = WideLength(text);
  Append(text, CheckedSize(2 * static_cast<int64_t>(n)));
}

// Stops at a zero unit even when n is larger: "ab" with n = 5 adds 4 bytes. No terminator is
// added.
void TextBuffer::AppendWideStringN(const char16_t* text, int32_t n) {
  if (!text || n <= 0) return;
  int32_t units = 0;
  while (units < n && text[units]) ++units;
  Append(text, CheckedSize(2 * static_cast<int64_t>(units)));
}

void TextBuffer::AppendLatin1AsWide(const char* text) {
  int32_t n = NarrowLength(text);
  int32_t bytes = CheckedSize(2 * static_cast<int64_t>(n) + 2);
  std::string copy;  // the text may be this buffer's own
  if (n > 0 && Owns(text)) {
    copy.assign(text, static_cast<size_t>(n));
    text = copy.c_str();
  }
  char* out = AppendRoom(bytes);
  for (int32_t i = 0; i < n; ++i) {
    // Going through unsigned char keeps bytes of 128 and above from being sign-extended: 0xE9
    // becomes 0x00E9, not 0xFFE9.
    auto u = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    std::memcpy(out + 2 * i, &u, 2);
  }
  out[2 * n] = out[2 * n + 1] = 0;
  // The terminator written above stays outside the length, so the next append replaces it.
  AddLength(2 * n);
}

void TextBuffer::AppendUtf8AsWide(const char* text) {
  if (!text) {
    TerminateWide();
    return;
  }
  AppendRangeAsWide(text, text + NarrowLength(text));
}

// Decodes UTF-8 at the end of the buffer and leaves an uncounted zero unit behind it. An empty or
// reversed range, or a null begin, adds no units but still writes that terminator.
void TextBuffer::AppendRangeAsWide(const char* begin, const char* end) {
  int32_t n = begin && end > begin ? CheckedSize(end - begin) : 0;
  std::string copy;  // the bytes may be this buffer's own
  if (n > 0 && Owns(begin)) {
    copy.assign(begin, static_cast<size_t>(n));
    begin = copy.data();
  }
  // One unit per byte at most, and the terminator.
  char* out = AppendRoom(CheckedSize(2 * static_cast<int64_t>(n) + 2));
  int32_t units = 0;
  if (reinterpret_cast<uintptr_t>(out) % alignof(char16_t) == 0) {
    units = n > 0 ? Utf8DecodeLen(reinterpret_cast<char16_t*>(out), begin, n) : 0;
  } else {
    // After an odd number of bytes the units cannot be stored in place.
    std::u16string aligned(static_cast<size_t>(n), u'\0');
    units = n > 0 ? Utf8DecodeLen(aligned.data(), begin, n) : 0;
    std::memcpy(out, aligned.data(), 2 * static_cast<size_t>(units));
  }
  out[2 * static_cast<size_t>(units)] = out[2 * static_cast<size_t>(units) + 1] = 0;
  AddLength(2 * units);
}

// Unlike the appends that widen, this one counts its terminator: "ab" adds 3 bytes. A further
// append would therefore follow the zero. The room estimate also covers surrogate pairs, whose two
// units take 4 bytes against the 6 reserved.
void TextBuffer::AppendWideAsUtf8Z(const char16_t* text) {
  int32_t units = WideLength(text);
  std::u16string copy;  // the text may be this buffer's own
  if (units > 0 && Owns(text)) {
    copy.assign(text, static_cast<size_t>(units));
    text = copy.c_str();
  }
  // Three bytes per unit at most, and the terminator.
  char* out = AppendRoom(CheckedSize(3 * static_cast<int64_t>(units) + 1));
  int32_t bytes = units > 0 ? Utf8EncodeN(out, text, units) : 0;
  out[bytes] = 0;
  AddLength(bytes + 1);
}

const char* TextBuffer::SetFromWideAsUtf8(const char16_t* text) {
  // The UTF-8 output starts at the front of the block, over a source held there, so such a text is
  // copied before the buffer is emptied.
  if (Owns(text)) {
    std::u16string copy(text, static_cast<size_t>(WideLength(text)));
    Clear();
    AppendWideAsUtf8Z(copy.c_str());
  } else {
    Clear();
    AppendWideAsUtf8Z(text);
  }
  return CStr();
}

char* TextBuffer::ResetTerminated() {
  char* data = ResetWithCapacity(1);
  data[0] = 0;
  return data;
}

// The added zero is counted, so another call lengthens the buffer again; TerminateNarrow is the
// form that leaves the length as it was.
char* TextBuffer::CStrTerminated() {
  AppendByte(0);
  return GetChars();
}

char16_t* TextBuffer::AppendWideTerminator() {
  AppendWideChar(0);
  return GetWideChars();
}

// Drops the last byte, taken to be a counted terminator, and writes a packed count before the
// rest: "abc" held in 4 bytes is stored as the count 3 and three bytes. ReadLengthPrefixed puts
// the terminator back.
void TextBuffer::AppendLengthPrefixed(const TextBuffer& other) {
  int32_t count = std::max(other.GetLength() - 1, 0);
  AppendPackedInt(static_cast<uint32_t>(count));
  // Taken only now: when `other` is this buffer its block may have moved,
  // and its first `count` bytes are still the ones to copy.
  if (count > 0) Append(other.GetChars(), count);
}

// ---------------------------------------------------------------- reading with a cursor

bool TextBuffer::ReadBytes(int32_t& cursor, void* dst, int32_t n) const {
  if (n == 0) return true;
  int32_t length = GetLength();
  // Subtracting the cursor from the length, once the cursor is known to lie within it, avoids the
  // overflow that cursor + n could cause. On failure the cursor does not move.
  if (n < 0 || cursor < 0 || cursor > length || length - cursor < n) return false;
  std::memcpy(dst, GetChars() + cursor, static_cast<size_t>(n));
  cursor += n;
  return true;
}

bool TextBuffer::ReadPackedInt(int32_t& cursor, uint32_t& value) const {
  value = 0;
  const int32_t length = GetLength();
  if (cursor < 0 || cursor >= length) return false;
  const int32_t n = LoadPackedCount(GetBytes() + cursor, length - cursor, value);
  if (n == 0) return false;
  cursor += n;
  return true;
}

// Reads a count and that many bytes, then adds a counted terminator, so 3 stored bytes give length
// 4; a count of 0 gives length 0. On failure out is emptied.
bool TextBuffer::ReadLengthPrefixed(int32_t& cursor, TextBuffer& out) const {
  // Working on a copy of the cursor leaves the caller's position unchanged if the count is read
  // but its bytes are not all there.
  int32_t at = cursor;
  uint32_t n = 0;
  if (!ReadPackedInt(at, n) || n > static_cast<uint32_t>(GetLength() - at)) {
    out.Clear();
    return false;
  }
  if (n == 0) {
    out.Clear();
  } else {
    TextBuffer read;  // `out` may be this buffer
    char* data = read.ResetWithCapacity(static_cast<int32_t>(n) + 1);
    std::memcpy(data, GetChars() + at, n);
    data[n] = 0;
    read.SetLength(static_cast<int32_t>(n) + 1);
    out.TakeOver(read);
  }
  cursor = at + static_cast<int32_t>(n);
  return true;
}

// The stored count is in bytes, not units. Two zero bytes follow the data without being counted,
// unlike the narrow form's terminator.
bool TextBuffer::ReadLengthPrefixedWide(int32_t& cursor, TextBuffer& out) const {
  int32_t at = cursor;
  uint32_t n = 0;
  if (!ReadPackedInt(at, n) || n > static_cast<uint32_t>(GetLength() - at)) {
    out.Clear();
    return false;
  }
  TextBuffer read;  // `out` may be this buffer
  read.AssignPadded(GetChars() + at, static_cast<int32_t>(n), 2);
  out.TakeOver(read);
  cursor = at + static_cast<int32_t>(n);
  return true;
}

// Returns successive zero-terminated strings. For "ab" and "cd" in 6 counted bytes the offset goes
// 0, 3, 6, and after that an empty text is returned, not null. Null means there is no buffer or no
// block, so a loop must stop on an empty string too, and an empty entry looks the same as the end.
const char* StringListCursor::Next() {
  if (!buffer || !buffer->HasBlock()) return nullptr;
  int32_t length = buffer->GetLength();
  if (offset < 0 || offset >= length) return kEmptyText;
  char* data = buffer->GetChars();
  const char* start = data + offset;
  const void* zero = std::memchr(start, 0, static_cast<size_t>(length - offset));
  if (!zero) {
    // An unterminated last string ends at the counted bytes, which the
    // buffer's own terminator follows.
    offset = length + 1;
    return start;
  }
  offset = static_cast<int32_t>(static_cast<const char*>(zero) - data) + 1;
  return start;
}

// ---------------------------------------------------------------- files

uint32_t TextBuffer::LoadFromFile(const char* path, bool dropCtrlZ) {
  Clear();
  fileio::FileHandle file;
  uint32_t error = fileio::OpenForReading(path, file);
  if (error != err::Success) {
    return error == err::AccessDenied || error == err::SharingViolation ? error : err::FileNotFound;
  }
  uint64_t size = 0;
  if (fileio::GetFileSize(file, size) != err::Success) return err::FileNotFound;
  if (size == 0) return err::Success;
  // The block holds the size plus two terminating zeros in 32 bits.
  if (size > static_cast<uint64_t>(INT32_MAX) - 2 || size >= (uint64_t{1} << 31)) return err::NotEnoughMemory;
  auto n = static_cast<int32_t>(size);
  // Read straight into the block: one copy, as a mapped view would give, and
  // a file shortened meanwhile by another program cannot fault the reader.
  TextBuffer read;
  char* data = read.ResetWithCapacity(n + 2);
  size_t got = 0;
  if (fileio::ReadAt(file, 0, data, size, got) != err::Success) return err::FileNotFound;
  auto kept = static_cast<int32_t>(got);
  // Byte 26 is Ctrl+Z, the end-of-file mark of old DOS text files. One is dropped, and just at the
  // very end.
  if (dropCtrlZ && kept > 0 && data[kept - 1] == 26) --kept;
  data[kept] = 0;
  data[kept + 1] = 0;
  read.SetLength(kept);
  TakeOver(read);
  return err::Success;
}

uint32_t TextBuffer::LoadFromFileAnsiPath(const char* ansiPath) {
  if (!ansiPath) return LoadFromFile(nullptr, false);
  // Zero-filled and one unit larger than the reported size, so the view built from c_str() below
  // finds a terminator.
  std::u16string wide(static_cast<size_t>(WideSizeOfAnsi(ansiPath)) / 2 + 1, u'\0');
  AnsiToWide(wide.data(), ansiPath);
  std::string path = U16ToUtf8(std::u16string_view(wide.c_str()));
  return LoadFromFile(path.c_str(), false);
}

// Writes the counted bytes exactly, so a terminator included in the length goes into the file too.
uint32_t TextBuffer::SaveToFile(const char* path) const {
  return WriteFileBytes(path, GetChars(), static_cast<size_t>(GetLength()));
}

uint32_t TextBuffer::SaveToFileReportError(const char* path) const {
  uint32_t error = SaveToFile(path);
  if (error == err::Success) return error;
  ShowFileErrorMessage(path, error);
  // The flag tells callers that the user has seen the message. It also alters the value, so a
  // returned failure no longer equals the plain error code.
  return error | err::AlreadyReported;
}

// Reads an optional key byte, then a little-endian 32-bit n. With n below 1, -n raw bytes follow;
// otherwise n is the unpacked size, and a packed size and the compressed bytes follow. consumed
// receives the bytes used, or 0 on failure. Refusals before unpacking leave the buffer's text as
// it was.
bool TextBuffer::LoadStoredBlock(const uint8_t* source, size_t available, bool hasKeyByte, size_t* consumed) {
  if (consumed) *consumed = 0;
  if (!source) return false;
  size_t at = 0;
  uint8_t key = 0;
  if (hasKeyByte) {
    if (available < 1) return false;
    key = source[at++];
  }
  auto readInt32 = [&](int32_t& v) {
    // at does not exceed available here, so the unsigned subtraction cannot wrap.
    if (available - at < 4) return false;
    v = static_cast<int32_t>(LoadLe32(source + at));
    at += 4;
    return true;
  };
  int32_t n = 0;
  if (!readInt32(n)) return false;
  if (n < 1) {
    // Widened before negating, since the lowest 32-bit value has no positive counterpart; the
    // check below then refuses it. For n = -5, 5 bytes are taken and consumed is 9, or 10 with a
    // key byte. The key is not applied to raw bytes.
    int64_t size = -static_cast<int64_t>(n);
    if ((size & 0x0F000000) != 0 || static_cast<uint64_t>(size) > available - at || size > INT32_MAX) return false;
    Assign(source + at, static_cast<int32_t>(size));
    // Assigning nothing may leave no block at all, so this path makes one holding a terminator.
    if (size == 0) ResetTerminated();
    else GetChars()[size] = 0;
    if (consumed) *consumed = at + static_cast<size_t>(size);
    return true;
  }
  int32_t packed = 0;
  if (!readInt32(packed)) return false;
  if (packed < 1 || static_cast<uint64_t>(packed) > available - at) return false;
  // Checked before allocating, in 64 bits so the product cannot overflow: 10 packed bytes allow at
  // most 10 * 1032 + 258 = 10578.
  if (n > static_cast<int64_t>(packed) * kMaxInflateRatio + 258) return false;
  // A keyed block was scrambled after compression. It is unscrambled in a
  // copy: the caller's bytes (a record kept in memory, a mapped file) stay
  // as they are and load again. Unknown keys are refused.
  const uint8_t* compressed = source + at;
  std::unique_ptr<uint8_t[]> unscrambled;
  if (key != 0) {
    unscrambled.reset(new uint8_t[static_cast<size_t>(packed)]);
    std::memcpy(unscrambled.get(), compressed, static_cast<size_t>(packed));
    if (!UnscrambleBlock(key, unscrambled.get(), static_cast<size_t>(packed))) return false;
    compressed = unscrambled.get();
  }
  char* data = ResetWithCapacity(n);
  size_t outLen = static_cast<size_t>(n);
  uint32_t rc = UncompressBuffer(data, &outLen, compressed, static_cast<size_t>(packed));
  // Output shorter than the announced size counts as failure too, and the partly written text is
  // discarded.
  if (rc != 0 || outLen != static_cast<size_t>(n)) {
    Clear();
    data[0] = 0;
    return false;
  }
  data[n] = 0;  // the spare byte
  SetLength(n);
  if (consumed) *consumed = at + static_cast<size_t>(packed);
  return true;
}
