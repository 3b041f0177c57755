/*
 * Moves text buffers, item lists, integers, raw bytes and reference arrays between objects and a
 * CObjectArchive, with the same call serving for writing and reading. The archive's current mode
 * decides what a call does, so a wrapper may move bytes, gather or tidy lists, or do nothing. The
 * text wrappers that change the form of the data work through a local buffer when writing, which
 * leaves the object's own text as it was. Since reading takes the bytes in call order, an object
 * has to make its calls in the same sequence for both directions.
 */
#include "foundation/storage/ObjectStream.h"

#include <cstring>

#include "foundation/text/PackedText.h"

namespace {

bool IsDataPass(const CObjectArchive& archive) { return archive.IsDataPass(); }
bool IsFullDataPass(const CObjectArchive& archive) { return archive.IsDataPass() && archive.IsFullPass(); }

// Bytes of item 0 of a list, terminator included; the whole list when its
// first item has no terminator.
int32_t FirstItemSize(const TextBuffer& list) {
  const int32_t length = list.GetLength();
  if (length <= 0) return 0;
  const int32_t size = PackedTextSizeIn(list.GetChars(), length);
  return size < 0 ? length : size;
}

}  // namespace

void ArchiveTransferTextInDataPass(CObjectArchive& archive, TextBuffer& text) {
  if (IsDataPass(archive)) archive.TransferText(text);
}

void ArchiveTransferTextInFullPass(CObjectArchive& archive, TextBuffer& text) {
  if (IsFullDataPass(archive)) archive.TransferText(text);
}

void ArchiveTransferText(CObjectArchive& archive, TextBuffer& text) { archive.TransferText(text); }

void ArchiveTransferItems(CObjectArchive& archive, TextBuffer& list) {
  if (IsDataPass(archive)) archive.TransferText(list);
  else if (archive.GetMode() == kArchivePassTexts) archive.CollectText(&list);
}

void ArchiveTransferItemsTail(CObjectArchive& archive, TextBuffer& list, bool tailOnly) {
  // The test is for equality with the mode, not for its writing bit, so other writing modes fall
  // through to the end and write the list whole, first item included.
  if (tailOnly && archive.GetMode() == kArchiveModeSave) {
    const int32_t first = FirstItemSize(list);
    TextBuffer tail;
    tail.Assign(list.GetChars() + first, list.GetLength() - first);
    archive.TransferText(tail);
    return;
  }
  if (tailOnly && archive.GetMode() == kArchiveModeLoad) {
    TextBuffer tail;
    archive.TransferText(tail);
    list.Clear();
    // The zero byte has to go in before the tail: it is the empty item 0, so two items read back
    // become items 1 and 2.
    list.AppendByte(0);
    list.AppendBuffer(tail);
    list.CStr();
    return;
  }
  ArchiveTransferItems(archive, list);
}

void ArchiveTransferItem(CObjectArchive& archive, TextBuffer& list, int32_t index) {
  // A negative index moves no bytes in either direction, so writer and reader stay in step as long
  // as both pass the same index.
  if (!IsDataPass(archive) || index < 0) return;
  TextBuffer item;
  if (archive.IsWriting()) {
    const char* text = GetItem(list, index);
    item.Assign(text, PackedTextSize(text));
    archive.TransferText(item);
    return;
  }
  archive.TransferText(item);
  // A block of no bytes is accepted as an empty item and leaves before the size check below.
  if (item.IsEmpty()) {
    SetItem(list, index, "");
    return;
  }
  // The block must end exactly at its terminator. This refuses both a missing terminator and bytes
  // after it, because SetItem gets only a pointer and no length.
  if (PackedTextSizeIn(item.GetChars(), item.GetLength()) != item.GetLength())
    throw CStorageException(CStorageException::kCorrupted);
  SetItem(list, index, item.GetChars());
}

void ArchiveTransferCString(CObjectArchive& archive, TextBuffer& text) {
  if (!IsDataPass(archive)) return;
  if (archive.IsWriting()) {
    TextBuffer bytes;
    const int32_t length = text.GetLength();
    const void* zero = length > 0 ? std::memchr(text.GetChars(), 0, static_cast<size_t>(length)) : nullptr;
    // Five bytes "ab", zero, "cd" are written as the two bytes "ab"; without a zero byte the full
    // length goes out.
    const int32_t n = zero ? static_cast<int32_t>(static_cast<const char*>(zero) - text.GetChars()) : length;
    bytes.Assign(text.GetChars(), n);
    archive.TransferText(bytes);
    return;
  }
  archive.TransferText(text);
  // The cut is applied on reading too, so a stored block with a zero byte inside still ends up as
  // text that stops before it.
  const int32_t length = text.GetLength();
  if (length > 0) {
    const void* zero = std::memchr(text.GetChars(), 0, static_cast<size_t>(length));
    if (zero) text.Truncate(static_cast<int32_t>(static_cast<const char*>(zero) - text.GetChars()));
  }
}

void ArchiveWriteZeroByte(CObjectArchive& archive) {
  uint8_t zero = 0;
  archive.Transfer(&zero, 1);
}

void ArchiveSkipBytes(CObjectArchive& archive, int32_t n) {
  uint8_t zeros[128];
  while (n > 0) {
    const int32_t step = n < 128 ? n : 128;
    // Cleared again for each step because a reading Transfer overwrites the buffer. With n = 300
    // the steps are 128, 128 and 44; zero or a negative n moves nothing.
    std::memset(zeros, 0, sizeof zeros);
    archive.Transfer(zeros, step);
    n -= step;
  }
}

void ArchiveWriteBytes(CObjectArchive& archive, void* data, int32_t n) { archive.Transfer(data, n); }

void ArchiveTransferBytesInFullPass(CObjectArchive& archive, void* data, int32_t n) {
  if (IsFullDataPass(archive)) archive.Transfer(data, n);
}

void ArchiveTransferInt(CObjectArchive& archive, int32_t& value) { archive.TransferInt(value); }

void ArchiveTransferRefArray(CObjectArchive& archive, PtrArray& array) { archive.TransferRefArray(array); }

void ArchiveTransferMemberList(CObjectArchive& archive, PtrArray& list) {
  archive.TransferRefArray(list, kDrawnObjectKind);
}

void ArchiveTransferReferenceLists(CObjectArchive& archive, PtrArrayOfArrays& arrays) {
  if (archive.GetMode() == kArchivePassDropReferences) {
    arrays.TrimTrailingNulls();
    return;
  }
  archive.TransferArrayOfRefArrays(arrays);
}

void ArchiveTransferReferenceListsAlways(CObjectArchive& archive, PtrArrayOfArrays& arrays) {
  archive.TransferArrayOfRefArrays(arrays);
}

void ArchiveTransferArrayOfRefArrays(CObjectArchive& archive, PtrArrayOfArrays& arrays) {
  archive.TransferArrayOfRefArrays(arrays);
}
