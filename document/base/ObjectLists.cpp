/*
 * Runs one operation at a time over a pointer array of runtime objects, with ForEach skipping null
 * entries. Steps hand results to each other through the objects' scratch word, so one step's marks
 * last only until the next function that writes the word. For a merge, MergeEqualRecords sets each
 * scratch and fills the redirect, RedirectReferences moves the references over, and DeleteUnmerged
 * deletes the objects whose scratch names another. Functions that drop entries collect the
 * survivors in a second array and hand it over with TakeOver, so a list is not edited while it is
 * walked.
 */
#include "document/base/ObjectLists.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/text/PackedText.h"

namespace {

IRuntimeObject* At(const PtrArray& list, int32_t i) { return static_cast<IRuntimeObject*>(list.GetAt(i)); }

// The callback must not add to or remove from the list, because the loop holds iterators into it.
template <class F>
void ForEach(const PtrArray& list, F f) {
  for (void* item : list) {
    if (item) f(static_cast<IRuntimeObject*>(item));
  }
}

uintptr_t Self(IRuntimeObject* object) { return reinterpret_cast<uintptr_t>(object); }

}  // namespace

void SetObjectMarks(const PtrArray& list, uintptr_t mark) {
  ForEach(list, [mark](IRuntimeObject* o) { o->SetScratch(mark); });
}

void ClearObjectMarks(const PtrArray& list) { SetObjectMarks(list, 0); }

void MarkSelf(const PtrArray& list) {
  ForEach(list, [](IRuntimeObject* o) { o->SetScratch(Self(o)); });
}

// The scratch of each entry must hold a self mark or a merge target by now; after ClearObjectMarks
// this would delete every object. Null entries go without being counted. An object may stand in
// the list only once, since a second entry would be read after the delete.
int32_t DeleteUnmerged(PtrArray& list) {
  int32_t deleted = 0;
  PtrArray kept;
  for (void* item : list) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (!object) continue;
    if (object->GetScratch() == Self(object)) {
      kept.Add(object);
    } else {
      delete object;
      ++deleted;
    }
  }
  list.TakeOver(kept);
  return deleted;
}

void MarkAsSeen(const PtrArray& list) {
  ForEach(list, [](IRuntimeObject* o) { o->SetScratch(o->GetScratch() | kScratchSeen); });
}

void ClearSeen(const PtrArray& list) {
  ForEach(list, [](IRuntimeObject* o) { o->SetScratch(o->GetScratch() & ~kScratchSeen); });
}

// Entries are matched by address, not by content, and the removed objects are not deleted. A null
// in the other list removes the nulls here too.
void RemoveObjectsInList(PtrArray& list, const PtrArray& other) {
  std::unordered_set<void*> drop(other.begin(), other.end());
  PtrArray kept;
  for (void* item : list) {
    if (!drop.count(item)) kept.Add(item);
  }
  list.TakeOver(kept);
}

// A null counts as one more value: A, null, B, A, null becomes A, null, B and the result is 2.
int32_t RemoveDuplicateObjects(PtrArray& list) {
  std::unordered_set<void*> seen;
  PtrArray kept;
  int32_t removed = 0;
  for (void* item : list) {
    if (seen.insert(item).second) kept.Add(item);
    else ++removed;
  }
  list.TakeOver(kept);
  return removed;
}

// Zero stays free to mean no number. A null entry still uses up its position: A, null, B gives A
// the number 1 and B the number 3, and returns 3.
int32_t NumberObjects(const PtrArray& list) {
  int32_t n = 0;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    if (IRuntimeObject* o = At(list, i)) o->SetScratch(static_cast<uintptr_t>(i + 1));
    n = i + 1;
  }
  return n;
}

void ClearOwners(const PtrArray& list) {
  ForEach(list, [](IRuntimeObject* o) {
    if (auto* doc = dynamic_cast<CDocObject*>(o)) doc->SetOwnerDocument(nullptr);
  });
}

void SerializeAll(const PtrArray& list, CObjectArchive& archive) {
  ForEach(list, [&archive](IRuntimeObject* o) {
    archive.SetCurrentObject(o);
    o->Serialize(archive);
  });
  archive.SetCurrentObject(nullptr);
}

void ReleaseAllReferences(const PtrArray& list) {
  ForEach(list, [](IRuntimeObject* o) { o->ReleaseReferences(); });
}

void RedirectReferences(const PtrArray& list, const ReferenceRedirect& redirect) {
  ForEach(list, [&redirect](IRuntimeObject* o) { o->RunPass(kArchivePassReplaceReferences, &redirect); });
  ForEach(list, [](IRuntimeObject* o) { o->RunPass(kArchivePassDropReferences); });
}

void ClearBackReferenceLists(const PtrArray& list) {
  ForEach(list, [](IRuntimeObject* o) { o->BackReferences().RemoveAll(); });
}

// All lists are cleared before the first pass, because a pass over one object adds entries to the
// lists of others; clearing inside the second loop would wipe entries just recorded.
void RebuildBackReferences(const PtrArray& list) {
  ClearBackReferenceLists(list);
  ForEach(list, [](IRuntimeObject* o) { o->RunPass(kArchivePassBackReferences); });
}

void RemoveDuplicateBackReferences(const PtrArray& list) {
  ForEach(list, [](IRuntimeObject* o) { RemoveDuplicateObjects(o->BackReferences()); });
}

void SnapshotAll(const PtrArray& list) {
  ForEach(list, [](IRuntimeObject* o) { o->TakeSnapshot(); });
}

int32_t CollectChangedSnapshots(const PtrArray& list, std::vector<ChangedSnapshot>& out) {
  int32_t changed = 0;
  ForEach(list, [&](IRuntimeObject* o) {
    SnapshotBytes previous;
    if (o->RefreshSnapshot(previous)) {
      out.push_back({o, std::move(previous)});
      ++changed;
    }
  });
  return changed;
}

// The first loop finds the highest numbers before the second hands any out. With 7 and 12 in use,
// two objects without an ID get 13 and 14; the gap is not filled. A type with no numbers yet
// starts at 1.
int32_t AssignMissingIds(const PtrArray& list) {
  // Per type code, any code: the largest number in use (64 bits, so that
  // max + 1 never wraps).
  std::unordered_map<int32_t, uint64_t> largest;
  ForEach(list, [&](IRuntimeObject* o) {
    auto* doc = dynamic_cast<CDocObject*>(o);
    if (!doc || doc->IsUnnumbered() || IsPackedTextEmpty(doc->GetId())) return;
    uint64_t& max = largest[doc->GetTypeCode()];
    max = std::max<uint64_t>(max, doc->GetIdNumber());
  });
  int32_t assigned = 0;
  ForEach(list, [&](IRuntimeObject* o) {
    auto* doc = dynamic_cast<CDocObject*>(o);
    if (!doc || doc->IsUnnumbered() || !IsPackedTextEmpty(doc->GetId())) return;
    uint64_t& max = largest[doc->GetTypeCode()];
    // A number that no longer fits is skipped: the object keeps no ID
    // rather than a wrapped one that another object already has.
    if (max + 1 > static_cast<uint64_t>(INT32_MAX)) return;
    if (doc->SetIdNumber(static_cast<uint32_t>(max + 1)) == kPropOk) {
      // Counted up only on success, so a refused number goes to the next object.
      ++max;
      ++assigned;
    }
  });
  return assigned;
}

int32_t CopySharedRecords(PtrArray& list, PtrArray& out) {
  int32_t copied = 0;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    IRuntimeObject* object = At(list, i);
    if (!object || object->BackReferences().GetCount() <= 1) continue;
    ArchiveObjectFactory factory = GetArchiveObjectFactory();
    IArchiveObject* made = factory ? factory(object->GetTypeCode()) : nullptr;
    auto* copy = dynamic_cast<IRuntimeObject*>(made);
    if (!copy) {
      delete made;
      continue;
    }
    const SnapshotBytes image = object->MakeImage();
    if (!copy->ReadImage(image)) {
      delete copy;
      continue;
    }
    // Emptied before the snapshot is taken; otherwise the copy would at once differ from its own
    // snapshot.
    if (auto* doc = dynamic_cast<CDocObject*>(copy)) doc->GetTextList().Clear();
    copy->TakeSnapshot();
    // Only the list slot changes: the original is not deleted, and its referrers still point to
    // it.
    list.GetItems()[i] = copy;
    out.Add(copy);
    ++copied;
  }
  return copied;
}

int32_t MergeEqualRecords(const PtrArray& list, ReferenceRedirect& redirect) {
  // Stored images by hash; a hash match is confirmed by comparing the images,
  // so different records never become one.
  std::unordered_multimap<size_t, std::pair<IRuntimeObject*, SnapshotBytes>> seen;
  int32_t merged = 0;
  ForEach(list, [&](IRuntimeObject* o) {
    // Set before the mergeable test, so objects that cannot merge also survive DeleteUnmerged.
    o->SetScratch(Self(o));
    if (!o->IsMergeable()) return;
    // The image without the text list's ID and zqID would be the content;
    // the memory image of a record with its IDs emptied stands for it.
    SnapshotBytes image;
    if (auto* doc = dynamic_cast<CDocObject*>(o)) {
      TextBuffer saved;
      saved.CopyFrom(doc->GetTextList());
      doc->GetTextList().Clear();
      image = o->MakeImage();
      // MakeImage answers a storage error with an empty image instead of throwing it, so the texts
      // are still put back.
      doc->GetTextList().TakeOver(saved);
    } else {
      image = o->MakeImage();
    }
    const size_t hash = std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
    auto [first, last] = seen.equal_range(hash);
    for (auto it = first; it != last; ++it) {
      if (it->second.second == image) {
        IRuntimeObject* target = it->second.first;
        o->SetScratch(Self(target));
        redirect.Map(o, target);
        ++merged;
        return;
      }
    }
    // Only unmatched objects are stored, so targets never chain: if A, B and C are equal, B and C
    // both map to A.
    seen.emplace(hash, std::make_pair(o, std::move(image)));
  });
  return merged;
}

namespace {

// Null entries sort as page 0, coordinate 0, and equal keys keep their order. Sorting by X turns
// page 1 at 50, page 0 at 90, page 1 at 20 into 90, 20, 50.
void SortBy(PtrArray& list, ObjectSortKey key, bool byX) {
  std::vector<IRuntimeObject*> items;
  for (void* item : list) items.push_back(static_cast<IRuntimeObject*>(item));
  std::stable_sort(items.begin(), items.end(), [key, byX](IRuntimeObject* a, IRuntimeObject* b) {
    int32_t pa = 0, xa = 0, ya = 0, pb = 0, xb = 0, yb = 0;
    if (a) key(a, pa, xa, ya);
    if (b) key(b, pb, xb, yb);
    if (pa != pb) return pa < pb;
    return byX ? xa < xb : ya < yb;
  });
  for (size_t i = 0; i < items.size(); ++i) list.GetItems()[i] = items[i];
}

}  // namespace

void SortByPageThenX(PtrArray& list, ObjectSortKey key) { SortBy(list, key, true); }
void SortByPageThenY(PtrArray& list, ObjectSortKey key) { SortBy(list, key, false); }
