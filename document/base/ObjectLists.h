#pragma once
// Operations over lists of document objects (pointer arrays of
// IRuntimeObject). Most rely on the scratch state, which the operation sets
// first; the reference passes run the objects' Serialize in a pass mode.

#include <cstdint>

#include "document/base/RuntimeObject.h"
#include "foundation/containers/PtrArray.h"

void SetObjectMarks(const PtrArray& list, uintptr_t mark);
void ClearObjectMarks(const PtrArray& list);
// Scratch := the object's own address.
void MarkSelf(const PtrArray& list);
// Keeps the objects whose scratch is their own address, deletes the others
// (and removes them from the list); returns how many were deleted.
int32_t DeleteUnmerged(PtrArray& list);
void MarkAsSeen(const PtrArray& list);
void ClearSeen(const PtrArray& list);
void RemoveObjectsInList(PtrArray& list, const PtrArray& other);
// Keeps the first of each object; returns how many went.
int32_t RemoveDuplicateObjects(PtrArray& list);
// Scratch := position from 1; returns the count.
int32_t NumberObjects(const PtrArray& list);
void ClearOwners(const PtrArray& list);
void SerializeAll(const PtrArray& list, CObjectArchive& archive);
// Pass 6 then pass 5 on each.
void ReleaseAllReferences(const PtrArray& list);
// Pass 4 through the redirect, then pass 5 (the nulls it left go).
void RedirectReferences(const PtrArray& list, const ReferenceRedirect& redirect);
void ClearBackReferenceLists(const PtrArray& list);
// Pass 7 with each object as the current one: the back-reference lists are
// cleared first and rebuilt from the references met.
void RebuildBackReferences(const PtrArray& list);
void RemoveDuplicateBackReferences(const PtrArray& list);
void SnapshotAll(const PtrArray& list);
// For each object whose fresh image differs from its snapshot: the old image
// is kept in `out` (paired with the object) and the fresh one becomes the
// snapshot. Returns how many changed.
struct ChangedSnapshot {
  IRuntimeObject* object;
  SnapshotBytes previous;
};
int32_t CollectChangedSnapshots(const PtrArray& list, std::vector<ChangedSnapshot>& out);
// Objects with an empty ID get the next number of their type code, after
// the largest number used by that type; objects whose IsUnnumbered is true
// are skipped, and so are numbers that no longer fit. Returns how many got
// an ID.
int32_t AssignMissingIds(const PtrArray& list);
// Each object that more than one object refers to is replaced in the list by
// an ID-less copy (the copy's snapshot is its image), added to `out`.
int32_t CopySharedRecords(PtrArray& list, PtrArray& out);
// For each object: scratch := itself; a mergeable object whose stored image
// equals an earlier one's is marked with the earlier one (scratch) and added
// to the redirect. Returns the count of merged objects.
int32_t MergeEqualRecords(const PtrArray& list, ReferenceRedirect& redirect);
// By page index (bits 12-21 of the flags word the callback gives), then by
// the coordinate the callback gives.
using ObjectSortKey = void (*)(IRuntimeObject* object, int32_t& page, int32_t& x, int32_t& y);
void SortByPageThenX(PtrArray& list, ObjectSortKey key);
void SortByPageThenY(PtrArray& list, ObjectSortKey key);
