#pragma once
// The wrappers through which the object kinds move their fields through the
// binary object archive. Each picks the direction from the archive's mode
// and skips the passes in which its field does not apply: a data pass is a
// mode with the reading or writing bit; the full pass is the in-process
// memory form (snapshots, copies); the other modes are the reference passes
// (4 replace, 5 drop, 6 gather texts, 7 back references, ...), which move no
// bytes. The byte scrambler of stored blocks is in StreamScrambler.h.

#include <cstdint>

#include "foundation/containers/PtrArray.h"
#include "foundation/storage/ObjectArchive.h"
#include "foundation/text/TextBuffer.h"

// Kind code of drawn objects: member lists hold only those.
inline constexpr int32_t kDrawnObjectKind = 267;

// The bytes of a text buffer, in a data pass only.
void ArchiveTransferTextInDataPass(CObjectArchive& archive, TextBuffer& text);
// The same, only in the full (memory) pass.
void ArchiveTransferTextInFullPass(CObjectArchive& archive, TextBuffer& text);
// CObjectArchive::TransferText.
void ArchiveTransferText(CObjectArchive& archive, TextBuffer& text);

// A packed text item list as one text block in a data pass; in the text pass
// (6) the list is gathered by the archive.
void ArchiveTransferItems(CObjectArchive& archive, TextBuffer& list);
// As ArchiveTransferItems; with tailOnly in the save mode (exactly 0x220000)
// only the items after the first are written, and in the load mode (exactly
// 0x210000) what was read becomes the items after an empty first item, so
// that every item keeps its number.
void ArchiveTransferItemsTail(CObjectArchive& archive, TextBuffer& list, bool tailOnly);
// One item of a list in a data pass: written as its PackedText (terminator
// included); read back into item `index` (a text that is not one whole
// PackedText raises 5).
void ArchiveTransferItem(CObjectArchive& archive, TextBuffer& list, int32_t index);
// An 8-bit text up to its first zero byte, in a data pass.
void ArchiveTransferCString(CObjectArchive& archive, TextBuffer& text);

// One zero byte (reading skips one byte).
void ArchiveWriteZeroByte(CObjectArchive& archive);
// n zero bytes: the reserved gaps of old formats (reading skips them).
void ArchiveSkipBytes(CObjectArchive& archive, int32_t n);
// n bytes (CObjectArchive::Transfer).
void ArchiveWriteBytes(CObjectArchive& archive, void* data, int32_t n);
// n bytes, only in the full (memory) pass.
void ArchiveTransferBytesInFullPass(CObjectArchive& archive, void* data, int32_t n);
// One integer (CObjectArchive::TransferInt).
void ArchiveTransferInt(CObjectArchive& archive, int32_t& value);

// An array of object references (CObjectArchive::TransferRefArray).
void ArchiveTransferRefArray(CObjectArchive& archive, PtrArray& array);
// A list of references to drawn objects: a loaded object of another kind
// raises 5.
void ArchiveTransferMemberList(CObjectArchive& archive, PtrArray& list);
// An object's reference lists (an array of reference arrays kept by slot);
// in the drop pass (5) only the trailing empty slots of the outer array go.
void ArchiveTransferReferenceLists(CObjectArchive& archive, PtrArrayOfArrays& arrays);
// The same transfer in every pass (the drop pass also empties the nested
// arrays of nulls and deletes the emptied ones).
void ArchiveTransferReferenceListsAlways(CObjectArchive& archive, PtrArrayOfArrays& arrays);
// CObjectArchive::TransferArrayOfRefArrays.
void ArchiveTransferArrayOfRefArrays(CObjectArchive& archive, PtrArrayOfArrays& arrays);
