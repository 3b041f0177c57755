#pragma once
// Operations on plain pointer arrays of document objects that look at the
// objects themselves: by type code (GetTypeCode) and kind (QueryKind), by
// ID and name, and the bridges between arrays and property values or the
// archive's memory form. The items are IRuntimeObject pointers; null items
// are passed over unless an operation says what it does with them.
// Deleting an object deletes it through its virtual destructor.

#include <cstdint>

#include "document/base/RuntimeObject.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/text/TextBuffer.h"

class CUniqueTextList;

// --- by type and kind
IRuntimeObject* FindByType(const PtrArray& array, int32_t type);
// The first such item, removed (the last item takes its slot).
IRuntimeObject* TakeByType(PtrArray& array, int32_t type);
// The only item of the type; null when none or more than one.
IRuntimeObject* FindSingleByType(const PtrArray& array, int32_t type);
IRuntimeObject* FindByKind(const PtrArray& array, int32_t kind);
void AppendOfType(PtrArray& array, const PtrArray& src, int32_t type);
void AppendSourceCitations(PtrArray& array, const PtrArray& src);
// Moves the items of the type from src (which keeps the others in order).
void MoveOfType(PtrArray& array, PtrArray& src, int32_t type);
// Appends the kind answer (QueryKind) of each item of src that has one.
void CollectRelated(PtrArray& array, const PtrArray& src, int32_t kind);
// Keeps the items of the kind, in order; returns how many went.
int32_t KeepOfKind(PtrArray& array, int32_t kind);
// Removes every item of the type and every null item (order kept); returns
// how many objects of the type went.
int32_t RemoveOfType(PtrArray& array, int32_t type);
// Removes every item of another type and every null item.
void KeepOnlyType(PtrArray& array, int32_t type);
// Deletes and removes every item of the type (order of the rest kept); when
// two or more went, the null items go as well. Returns how many.
int32_t DeleteOfType(PtrArray& array, int32_t type);
// Searched from the end; its slot takes the last item and the object is
// deleted. The index it had, or -1 when absent.
int32_t RemoveAndDelete(PtrArray& array, IRuntimeObject* object);
// Deletes every item; the count becomes 0 and the block stays.
void DeleteAll(PtrArray& array);

// --- by ID and name
// The first object whose name (property 3) is not empty and equals the
// UTF-16 text; null for an empty text.
IRuntimeObject* FindByName(const PtrArray& array, const char16_t* name);
// The text of the property of each item of the type, into the list.
void CollectPropertyTexts(const PtrArray& array, int32_t type, int32_t property, CUniqueTextList& list);
// Some object has a zqID but no ID.
bool HasZqIdWithoutId(const PtrArray& array);
// The first object other than except whose ID is not empty and equals the
// text with ASCII letters compared case-blind.
IRuntimeObject* FindByIdNoCase(const PtrArray& array, const char* id, const IRuntimeObject* except);
// Among the objects other than except whose ID number equals the largest
// number in the text: the first individual, else the last match.
IRuntimeObject* FindByIdNumber(const PtrArray& array, const char* text, const IRuntimeObject* except);
// n = 0: the largest ID number used + 1. Otherwise the smallest number above
// n that no object uses (below: the largest one under n, or n when every
// number from 1 to n - 1 is used). 1 when no object has a number; 0 when
// the next number would not fit 31 bits.
uint32_t NextFreeIdNumber(const PtrArray& array, uint32_t n, bool below);

// The text scripts see for an object array (the buffer's PackedText).
// Flags: 0x10000000 with objects: nothing written, the result is "";
// 0x80000: the note that asks for ToZarqCollection; otherwise, unless the
// flags are negative, a "[count] " header when the count reaches the limit
// (low 16 bits), then each object's property (flags & 0x7FFF, 3 for 0)
// separated by ", " (0x40000000: the tab forms).
const char* DescribeObjectArray(const PtrArray& array, TextBuffer& out, uint32_t flags, uint32_t limit);

// --- bridges
// The objects of a list value (kind 21, or IDs through the lookup).
uint32_t FillFromValue(PtrArray& array, const PropertyValue& value);
uint32_t FillSlotFromValue(PtrArrayOfArrays& arrays, int32_t i, const PropertyValue& value);
// The value's object stored at i (the array grows).
uint32_t SetAtFromObject(PtrArray& array, int32_t i, const PropertyValue& value);
// The memory forms of the archive only: the count, then the items as
// pointer-sized words (they never leave the process). Nothing for an empty
// array.
void SerializePointers(PtrArray& array, CObjectArchive& archive);
