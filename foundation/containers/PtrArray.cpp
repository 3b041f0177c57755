/*
 * Implements a growable array of untyped pointers, with searching, set-like adding, stable sorting
 * and merging, and an array that owns nested arrays. The count and capacity live at the head of
 * one heap block, and an array without a block counts as empty, which is why so many methods test
 * m_block first. Growth goes through NewBlock, which is filled before ReplaceBlock swaps it in, so
 * sources inside the old block stay readable. Pointers from GetItems must therefore be fetched
 * again after anything that can grow. PtrArray does not delete what its items point to;
 * PtrArrayOfArrays deletes its nested arrays.
 */
#include "foundation/containers/PtrArray.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/containers/MemoryArena.h"
#include "foundation/text/Unicode.h"

namespace {

// Uses memmove because callers shift items within one block; a count of zero or less does nothing,
// so null pointers are fine then.
void CopyItems(void** dst, void* const* src, int32_t n) noexcept {
  if (n > 0) std::memmove(dst, src, static_cast<size_t>(n) * sizeof(void*));
}

void ReverseItems(void** items, int32_t n) noexcept {
  if (n >= 2) std::reverse(items, items + n);
}

// The item pointer sits in the room in front of its sort key.
constexpr uint32_t kKeyRoom = sizeof(void*);

// Copies the pointer bytewise, so the room in front of the key need not be aligned for a pointer.
void* ItemInFrontOfKey(const void* key) noexcept {
  void* item;
  std::memcpy(&item, static_cast<const uint8_t*>(key) - kKeyRoom, sizeof item);
  return item;
}

// Sort keys compared as unsigned bytes up to the terminating zero; an empty
// key (a failed mapping) sorts after every other.
int CompareSortKeys(const void* a, const void* b, void*) {
  const auto* ka = static_cast<const uint8_t*>(a);
  const auto* kb = static_cast<const uint8_t*>(b);
  // Two empty keys compare equal; if only a is empty the result is 1, if only b is, it is -1.
  if (!*ka || !*kb) return (*ka == 0) - (*kb == 0);
  while (*ka && *ka == *kb) {
    ++ka;
    ++kb;
  }
  return *ka < *kb ? -1 : (*ka > *kb ? 1 : 0);
}

}  // namespace

// Bit 1 of the result means the items never fall, bit 2 that they never rise. The items 1, 2, 2
// give 1, and 3, 1, 2 give 0; equal items, or fewer than two, keep both bits and give 3. The loop
// stops as soon as both orders are ruled out.
int SortOrderTest(void* const* items, int32_t count, PtrCompareFunc compare, void* context) {
  int result = 3;
  for (int32_t i = 1; i < count && result != 0; ++i) {
    int c = compare(items[i - 1], items[i], context);
    if (c > 0) result &= ~1;
    else if (c < 0) result &= ~2;
  }
  return result;
}

// Only neighbours that compare equal form a run, so the array should already be ordered: 5, 3a,
// 3b, 1 becomes 5, 3b, 3a, 1. Sort combines this with a full reversal to keep equal items in their
// first order.
void ReverseEqualRuns(void** items, int32_t count, PtrCompareFunc compare, void* context) {
  int32_t start = 0;
  while (start < count) {
    int32_t end = start + 1;
    while (end < count && compare(items[end - 1], items[end], context) == 0) ++end;
    ReverseItems(items + start, end - start);
    start = end;
  }
}

// Here the items are integers stored in the pointers themselves, not addresses. Comparing instead
// of subtracting avoids overflow for values far apart.
int CompareIntegers(const void* a, const void* b, void*) {
  auto ia = static_cast<int32_t>(reinterpret_cast<intptr_t>(a));
  auto ib = static_cast<int32_t>(reinterpret_cast<intptr_t>(b));
  return ia < ib ? -1 : (ia > ib ? 1 : 0);
}

// ---------------------------------------------------------------- growth

void* PtrArray::NewBlock(int64_t capacity, int32_t count) {
  int32_t cap = CheckedSize(capacity);
  void* block = AllocateBlock(static_cast<size_t>(cap) * sizeof(void*));
  auto* words = static_cast<int32_t*>(block);
  words[0] = count;
  words[1] = cap;
  return block;
}

// Moves the first keep items to a block of the given capacity and makes keep the new count; later
// items are dropped. NewBlock comes before any change, so if it throws the array is as it was.
void** PtrArray::Regrow(int64_t capacity, int32_t keep) {
  if (!m_block || keep < 0) keep = 0;
  if (keep > capacity) keep = static_cast<int32_t>(capacity);
  void* block = NewBlock(capacity, keep);
  if (keep > 0) CopyItems(ItemsOf(block), GetItems(), keep);
  ReplaceBlock(block);
  return GetItems();
}

int32_t PtrArray::Add(void* item) {
  if (!m_block) {
    Regrow(4, 0);
  } else if (GetCount() >= GetCapacity()) {
    // Starting from 4, repeated adding gives capacities of 12, 28 and 60, so the copying stays
    // small per item.
    Regrow(2 * static_cast<int64_t>(GetCapacity()) + 4, GetCount());
  }
  int32_t index = GetCount();
  GetItems()[index] = item;
  SetCount(index + 1);
  return index;
}

void PtrArray::InsertAt(int32_t index, void* item) {
  if (!m_block) {
    Regrow(1, 0);
    GetItems()[0] = item;
    SetCount(1);
    return;
  }
  int32_t count = GetCount();
  if (count >= GetCapacity()) Regrow(2 * static_cast<int64_t>(GetCapacity()) + 2, count);
  // An index outside 0 to count appends instead of failing.
  if (index < 0 || index > count) index = count;
  void** items = GetItems();
  CopyItems(items + index + 1, items + index, count - index);
  items[index] = item;
  SetCount(count + 1);
}

void PtrArray::SetSize(int32_t n, bool zeroFill) {
  if (n <= 0) {
    if (m_block) SetCount(0);
    return;
  }
  int32_t oldCount = GetCount();
  if (m_block && n <= oldCount) {
    SetCount(n);
    return;
  }
  if (!m_block) Regrow(n, 0);
  else if (GetCapacity() < n) Regrow(static_cast<int64_t>(n) + GetCapacity(), oldCount);
  // The fill is needed even without a new block, since slots past the old count can still hold
  // items removed earlier. Without zeroFill the caller must write the new slots before reading
  // them.
  if (zeroFill) std::fill(GetItems() + oldCount, GetItems() + n, nullptr);
  SetCount(n);
}

// Dropping the count to 0 first makes SetSize treat every slot as new, so all n become null and
// not just the added ones.
void PtrArray::SetSizeZeroed(int32_t n) {
  if (m_block) SetCount(0);
  SetSize(n, true);
}

// Forgets the items but keeps a block that is large enough; a new one gets exactly n slots. The
// count stays 0 until the caller sets it.
void** PtrArray::ResetWithCapacity(int32_t n) {
  if (m_block) SetCount(0);
  if ((!m_block && n > 0) || (m_block && GetCapacity() < n)) Regrow(n, 0);
  return GetItems();
}

void PtrArray::ResetWithCapacityOf(const PtrArray& other) { ResetWithCapacity(other.GetCount()); }

void** PtrArray::Allocate(int32_t n) {
  void** items = ResetWithCapacity(n);
  if (m_block) SetCount(std::max<int32_t>(n, 0));
  return items;
}

void PtrArray::Reserve(int32_t n) {
  if (n <= 0) return;
  if (!m_block) {
    Regrow(n, 0);
    return;
  }
  int64_t count = GetCount();
  if (count + n < GetCapacity()) return;
  // With 10 items, capacity 12 and n = 5 the new capacity is 10 + 5 + 10 = 25. An exact fit also
  // comes here, because the test above wants at least one slot to spare.
  Regrow(count + n + std::max<int64_t>(count, n), GetCount());
}

void PtrArray::TruncateTo(int32_t n) {
  if (m_block && n < GetCount()) SetCount(std::max<int32_t>(n, 0));
}

void PtrArray::RemoveAll() {
  if (m_block) SetCount(0);
}

void PtrArray::TakeOver(PtrArray& other) noexcept {
  if (&other == this) return;
  Attach(other.Detach());
}

// ---------------------------------------------------------------- access

void* PtrArray::GetAt(int32_t i) const noexcept {
  if (i < 0 || i >= GetCount()) return nullptr;
  return GetItems()[i];
}

void* PtrArray::GetCyclic(int32_t i) const noexcept {
  int32_t count = GetCount();
  if (count <= 0) return nullptr;
  // The remainder takes the sign of i, so with 5 items -1 gives -1 and is moved up to 4, while 7
  // gives 2.
  int32_t r = i % count;
  if (r < 0) r += count;
  return GetItems()[r];
}

void* PtrArray::GetFirst() const noexcept { return GetCount() > 0 ? GetItems()[0] : nullptr; }

void* PtrArray::GetLast() const noexcept {
  int32_t count = GetCount();
  return count > 0 ? GetItems()[count - 1] : nullptr;
}

void* PtrArray::GetSingle() const noexcept { return GetCount() == 1 ? GetItems()[0] : nullptr; }

void** PtrArray::GetRange(void*** end) const noexcept {
  void** begin = GetItems();
  if (end) *end = begin ? begin + GetCount() : nullptr;
  return begin;
}

// Steps from the first occurrence of item and wraps from the last slot to the first. Null means
// that the item is absent or has no other item to follow it.
void* PtrArray::NextCyclic(const void* item) const noexcept {
  int32_t i = Find(item);
  if (i < 0) return nullptr;
  void** items = GetItems();
  if (i + 1 < GetCount()) return items[i + 1];
  return items[0] == item ? nullptr : items[0];
}

void* PtrArray::PrevCyclic(const void* item) const noexcept {
  int32_t i = Find(item);
  if (i < 0) return nullptr;
  void** items = GetItems();
  if (i > 0) return items[i - 1];
  void* last = items[GetCount() - 1];
  return last == item ? nullptr : last;
}

int32_t PtrArray::Find(const void* item) const noexcept {
  int32_t count = GetCount();
  void** items = GetItems();
  for (int32_t i = 0; i < count; ++i) {
    if (items[i] == item) return i;
  }
  return -1;
}

int32_t PtrArray::CountNonNull() const noexcept {
  int32_t n = 0;
  for (void* item : *this) n += item != nullptr;
  return n;
}

bool PtrArray::AreAllNull() const noexcept {
  for (void* item : *this) {
    if (item) return false;
  }
  return true;
}

// Compares the pointers, not what they point to, and in order; the test for 0 keeps null blocks
// away from memcmp.
bool PtrArray::IsEqual(const PtrArray& other) const noexcept {
  int32_t count = GetCount();
  if (count != other.GetCount()) return false;
  return count == 0 || std::memcmp(GetItems(), other.GetItems(), static_cast<size_t>(count) * sizeof(void*)) == 0;
}

// Keeps index if its slot holds an item, else moves it to the first candidate that does. A
// negative candidate ends the list early, and index is unchanged when the result is false.
bool PtrArray::FirstPresentIndex(int32_t& index, std::initializer_list<int32_t> candidates) const noexcept {
  if (GetAt(index)) return true;
  for (int32_t candidate : candidates) {
    if (candidate < 0) break;
    if (GetAt(candidate)) {
      index = candidate;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- adding

int32_t PtrArray::AddToFirstEmpty(void* item) {
  int32_t i = Find(nullptr);
  if (i < 0) return Add(item);
  GetItems()[i] = item;
  return i;
}

int32_t PtrArray::AddUnique(void* item) {
  int32_t i = Find(item);
  return i >= 0 ? i : Add(item);
}

int PtrArray::AddIfAbsent(void* item) {
  if (Find(item) >= 0) return 0;
  Add(item);
  return 1;
}

void PtrArray::SetSingle(void* item) {
  if (GetCapacity() > 0) {
    GetItems()[0] = item;
    SetCount(1);
  } else {
    Add(item);
  }
}

// Costs no shifting because the old first item moves to the end: putting x into a, b, c gives x,
// b, c, a. Use InsertAt(0, item) where the order matters.
void PtrArray::PutFirst(void* item) {
  if (GetCount() > 0) {
    Add(GetItems()[0]);
    GetItems()[0] = item;
  } else {
    Add(item);
  }
}

void PtrArray::InsertNullsAtFront(int32_t n) {
  if (n <= 0) return;
  if (!m_block) {
    SetSize(n, true);
    return;
  }
  int32_t count = GetCount();
  int64_t total = static_cast<int64_t>(count) + n;
  // Checked before anything moves, so a total that is refused leaves the array alone.
  int32_t newCount = CheckedSize(total);
  if (GetCapacity() < total) {
    // The kept items land directly after the room, so build the new block here.
    void* block = NewBlock(2 * total + 2, 0);
    CopyItems(ItemsOf(block) + n, GetItems(), count);
    ReplaceBlock(block);
  } else {
    CopyItems(GetItems() + n, GetItems(), count);
  }
  std::fill(GetItems(), GetItems() + n, nullptr);
  SetCount(newCount);
}

void PtrArray::SetAtGrow(int32_t i, void* item) {
  if (i < 0) return;
  // Slots between the old count and i become null. The count only ever grows here.
  if (!m_block || i >= GetCount()) SetSize(CheckedSize(static_cast<int64_t>(i) + 1), true);
  GetItems()[i] = item;
}

// Storing a null past the end would only lengthen the array with nulls, and GetAt already answers
// null there.
void PtrArray::SetAtOrSkipNull(int32_t i, void* item) {
  if (!item && (!m_block || i >= GetCount())) return;
  SetAtGrow(i, item);
}

// The source may overlap this array's own items. With a null src no items are written, and only
// the count is set to n.
void PtrArray::AssignItems(void* const* src, int32_t n) {
  if (n <= 0) {
    if (m_block) SetCount(0);
    return;
  }
  if (!m_block || GetCapacity() < n) {
    // The source may lie in the block being replaced: copy before freeing.
    void* block = NewBlock(n, 0);
    if (src) CopyItems(ItemsOf(block), src, n);
    ReplaceBlock(block);
  } else if (src) {
    CopyItems(GetItems(), src, n);
  }
  SetCount(n);
}

void PtrArray::Copy(const PtrArray& other) {
  if (&other == this) return;
  int32_t n = other.GetCount();
  if (n == 0) {
    RemoveAll();
    return;
  }
  ResetWithCapacity(n);
  CopyItems(GetItems(), other.GetItems(), n);
  SetCount(n);
}

void PtrArray::Append(const PtrArray& other) {
  int32_t count = GetCount();
  if (count == 0) {
    Copy(other);
    return;
  }
  int32_t otherCount = other.GetCount();
  if (otherCount == 0) return;
  int32_t total = CheckedSize(static_cast<int64_t>(count) + otherCount);
  // The count is raised only to make SetSize grow the block and is corrected below. Since other
  // may be this array, otherCount had to be read before this call.
  if (GetCapacity() < total) SetSize(CheckedSize(2 * static_cast<int64_t>(total)), false);
  // Read the source only now: when it is this array its block may have moved,
  // and its first otherCount items are still the ones to append.
  CopyItems(GetItems() + count, other.GetItems(), otherCount);
  SetCount(total);
}

// Items repeated within other are added once as well, since each is looked up among those just
// added. Every lookup is a linear search, so the cost grows with the product of both counts.
void PtrArray::AppendUnique(const PtrArray& other) {
  int32_t otherCount = other.GetCount();
  for (int32_t i = 0; i < otherCount; ++i) AddUnique(other.GetItems()[i]);
}

void PtrArray::PrependArray(const PtrArray& other) {
  int32_t count = GetCount();
  if (count == 0) {
    Copy(other);
    return;
  }
  int32_t otherCount = other.GetCount();
  if (otherCount == 0) return;
  int64_t total = static_cast<int64_t>(count) + otherCount;
  int32_t newCount = CheckedSize(total);
  if (GetCapacity() < total) {
    void* block = NewBlock(2 * total, 0);
    CopyItems(ItemsOf(block) + otherCount, GetItems(), count);
    // If other is this array, its items are still intact in the old block, which is replaced only
    // afterwards.
    CopyItems(ItemsOf(block), other.GetItems(), otherCount);
    ReplaceBlock(block);
  } else {
    void** items = GetItems();
    CopyItems(items + otherCount, items, count);
    // Prepending the array to itself: its items now sit after the room.
    CopyItems(items, &other == this ? items + otherCount : other.GetItems(), otherCount);
  }
  SetCount(newCount);
}

// ---------------------------------------------------------------- removing

void PtrArray::RemoveAt(int32_t i) {
  int32_t count = GetCount();
  if (i < 0 || i >= count) return;
  void** items = GetItems();
  CopyItems(items + i, items + i + 1, count - i - 1);
  SetCount(count - 1);
}

// Fills the gap with the last item, so the order changes, and returns the count that is left. A
// loop that removes while walking upwards must look at index i again.
int32_t PtrArray::RemoveAtFast(int32_t i) {
  int32_t count = GetCount();
  if (i < 0 || i >= count) return count;
  void** items = GetItems();
  items[i] = items[count - 1];
  SetCount(count - 1);
  return count - 1;
}

int32_t PtrArray::Remove(const void* item) {
  int32_t i = Find(item);
  if (i >= 0) RemoveAt(i);
  return i;
}

int PtrArray::RemoveFast(const void* item) {
  int32_t i = Find(item);
  if (i < 0) return 0;
  RemoveAtFast(i);
  return 1;
}

int32_t PtrArray::Replace(const void* oldItem, void* newItem) {
  int32_t i = Find(oldItem);
  if (i >= 0) GetItems()[i] = newItem;
  return i;
}

// Closes the gaps in one pass, keeping the order: removing x from a, x, b, x leaves a, b and
// returns 2. Writing in place works because kept never passes i. A null value removes the empty
// slots.
int32_t PtrArray::RemoveAllOf(const void* value) {
  int32_t count = GetCount();
  void** items = GetItems();
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (items[i] != value) items[kept++] = items[i];
  }
  if (m_block) SetCount(kept);
  return count - kept;
}

int32_t PtrArray::TrimTrailingNulls() {
  int32_t count = GetCount();
  int32_t n = count;
  while (n > 0 && !GetItems()[n - 1]) --n;
  if (m_block) SetCount(n);
  return count - n;
}

void* PtrArray::Pop() {
  int32_t count = GetCount();
  if (count == 0) return nullptr;
  SetCount(count - 1);
  // Lowering the count leaves the slot itself untouched, so the item can still be read. A stored
  // null looks the same as an empty array to the caller.
  return GetItems()[count - 1];
}

void PtrArray::Reverse(int32_t n) {
  int32_t count = GetCount();
  if (n < 0 || n > count) n = count;
  ReverseItems(GetItems(), n);
}

// Shifts the items in between by one place: moving index 0 of a, b, c, d by 2 gives b, c, a, d and
// returns 2. Targets beyond either end are clamped, and -1 means that nothing moved.
int32_t PtrArray::MoveItem(int32_t i, int32_t offset) {
  int32_t count = GetCount();
  if (i < 0 || i >= count) return -1;
  // The sum is formed in 64 bits, so a huge offset meaning "to the end" cannot overflow.
  int64_t target = std::clamp<int64_t>(static_cast<int64_t>(i) + offset, 0, count - 1);
  if (target == i) return -1;
  void** items = GetItems();
  void* item = items[i];
  auto t = static_cast<int32_t>(target);
  if (t > i) CopyItems(items + i, items + i + 1, t - i);
  else CopyItems(items + t + 1, items + t, i - t);
  items[t] = item;
  return t;
}

// ---------------------------------------------------------------- sorting

void PtrArray::MergeSortAscending(PtrCompareFunc compare, void* context) {
  int32_t count = GetCount();
  if (count < 2) return;
  std::unique_ptr<void*[]> scratch(new (std::nothrow) void*[static_cast<size_t>(count)]);
  if (!scratch) {
    // No memory for the scratch copy: the standard library's stable sort
    // falls back to merging in place (more comparisons, the same order), so
    // the array is sorted all the same.
    std::stable_sort(GetItems(), GetItems() + count,
                     [&](void* a, void* b) { return compare(a, b, context) < 0; });
    return;
  }
  void** from = GetItems();
  void** to = scratch.get();
  for (int64_t width = 1; width < count; width *= 2) {
    for (int64_t left = 0; left < count; left += 2 * width) {
      // Both ends are clamped for the last, shorter runs: with 5 items and width 1, left = 4 gives
      // mid = right = 5, and the single item is just copied over.
      int64_t mid = std::min<int64_t>(left + width, count);
      int64_t right = std::min<int64_t>(left + 2 * width, count);
      int64_t a = left, b = mid, out = left;
      while (a < mid && b < right) {
        // A tie takes the left run's item: that keeps the sort stable.
        if (compare(from[b], from[a], context) < 0) to[out++] = from[b++];
        else to[out++] = from[a++];
      }
      while (a < mid) to[out++] = from[a++];
      while (b < right) to[out++] = from[b++];
    }
    std::swap(from, to);
  }
  // After an odd number of passes the result lies in the scratch copy: 5 items take widths 1, 2
  // and 4, three passes, and must be copied back.
  if (from != GetItems()) CopyItems(GetItems(), from, count);
}

// Tests the present order first, so sorted or exactly reversed input costs no merge sort. Equal
// items keep their order in both directions.
void PtrArray::Sort(bool ascending, PtrCompareFunc compare, void* context) {
  if (!m_block) return;
  int32_t count = GetCount();
  void** items = GetItems();
  int order = SortOrderTest(items, count, compare, context);
  // When all items are equal both bits are set, and this returns for either direction.
  if ((ascending && (order & 1)) || (!ascending && (order & 2))) return;
  if (order != 0) {
    // The opposite order holds: reversing equal runs first keeps them stable.
    ReverseEqualRuns(items, count, compare, context);
    ReverseItems(items, count);
    return;
  }
  MergeSortAscending(compare, context);
  // The reversal also turns equal items round, so their runs are turned back: 1, 3a, 3b becomes
  // 3b, 3a, 1 and then 3a, 3b, 1.
  if (!ascending) {
    ReverseItems(GetItems(), count);
    ReverseEqualRuns(GetItems(), count, compare, context);
  }
}

void PtrArray::SortAscendingIfNeeded(PtrCompareFunc compare, void* context) {
  if (!m_block) return;
  if (SortOrderTest(GetItems(), GetCount(), compare, context) & 1) return;
  MergeSortAscending(compare, context);
}

// Both arrays must already be ascending under the same compare function, otherwise the result is
// not sorted. On a tie this array's item comes first, and duplicates are kept.
void PtrArray::MergeSorted(const PtrArray& other, PtrCompareFunc compare, void* context) {
  int32_t count = GetCount();
  if (count == 0) {
    Copy(other);
    return;
  }
  int32_t otherCount = other.GetCount();
  if (otherCount == 0) return;
  int32_t total = CheckedSize(static_cast<int64_t>(count) + otherCount);
  // The old block stays alive until the merge is done, so merging the array
  // with itself reads intact items.
  void* block = NewBlock(total, total);
  void* const* own = GetItems();
  void* const* theirs = other.GetItems();
  void** out = ItemsOf(block);
  int32_t a = 0, b = 0, n = 0;
  while (a < count && b < otherCount) {
    if (compare(theirs[b], own[a], context) < 0) out[n++] = theirs[b++];
    else out[n++] = own[a++];
  }
  while (a < count) out[n++] = own[a++];
  while (b < otherCount) out[n++] = theirs[b++];
  ReplaceBlock(block);
}

// Builds each sort key once instead of per comparison. Every slot is switched to point at its key,
// with the item stored just in front, then the slots are sorted and switched back. While the sort
// runs the array holds keys, so the key function must not look into it.
void PtrArray::SortByTextKey(TextKeyFunc key, void* context) {
  int32_t count = GetCount();
  if (count < 2) return;
  CMemoryArena arena;
  void** items = GetItems();
  int32_t keyed = 0;
  try {
    for (; keyed < count; ++keyed) {
      void* item = items[keyed];
      // Asking for room also makes the arena build a separate key for a null or empty text; the
      // shared empty key could not take the item pointer written below.
      uint8_t* sortKey = arena.MakeSortKey(key(item, context), kKeyRoom);
      std::memcpy(sortKey - kKeyRoom, &item, sizeof item);
      items[keyed] = sortKey;
    }
    SortAscending(CompareSortKeys, nullptr);
  } catch (...) {
    // The slots that already hold keys get their items back before the
    // arena goes.
    for (int32_t i = 0; i < keyed; ++i) items[i] = ItemInFrontOfKey(items[i]);
    throw;
  }
  // Must run before the arena is destroyed at the end of the method, because the items are read
  // back out of its chunks.
  for (int32_t i = 0; i < count; ++i) items[i] = ItemInFrontOfKey(items[i]);
}

// Expects the items to be UTF-16 texts and collects the pointers, not copies, of those that start
// with prefix once folded. The prefix itself is compared as given, so the caller must pass it
// already lower-cased and without accents.
void PtrArray::FilterByPrefix(const char16_t* prefix, PtrArray& out) const {
  // Emptying out would otherwise drop the very items being filtered, so the result is built aside
  // and taken over.
  if (&out == this) {
    PtrArray filtered;
    FilterByPrefix(prefix, filtered);
    out.TakeOver(filtered);
    return;
  }
  int32_t prefixLength = WideLength(prefix);
  // An empty prefix matches everything, and here null items are copied along too, while the loop
  // below skips them.
  if (prefixLength == 0) {
    out.Copy(*this);
    return;
  }
  out.RemoveAll();
  std::u16string folded;
  for (void* item : *this) {
    const auto* text = static_cast<const char16_t*>(item);
    if (!text) continue;
    int32_t length = WideLength(text);
    if (length < prefixLength) continue;
    folded.assign(static_cast<size_t>(length) + 1, u'\0');
    int32_t n = FoldAccentsLowerCaseW(folded.data(), length + 1, text);
    // The folded length is tested again, so the comparison stays within the units that were
    // written.
    if (n >= prefixLength && std::memcmp(folded.data(), prefix, 2 * static_cast<size_t>(prefixLength)) == 0) {
      out.Add(item);
    }
  }
}

void PtrArray::CopyNested(const PtrArrayOfArrays& arrays, int32_t i) {
  const PtrArray* nested = arrays.GetNested(i);
  if (nested) Copy(*nested);
  else RemoveAll();
}

// ---------------------------------------------------------------- arrays of arrays

PtrArrayOfArrays::~PtrArrayOfArrays() { DeleteAll(); }

void PtrArrayOfArrays::DeleteAll() {
  // Deleting an empty slot does nothing, so gaps need no test; clearing the count afterwards keeps
  // a second call from deleting the arrays again.
  for (void* item : m_slots) delete static_cast<PtrArray*>(item);
  m_slots.RemoveAll();
}

PtrArray* PtrArrayOfArrays::GetOrCreate(int32_t i) {
  if (i < 0) return nullptr;
  if (PtrArray* nested = GetNested(i)) return nested;
  // The unique_ptr holds the new array until its slot exists, so it is not lost if growing the
  // slots throws.
  auto created = std::make_unique<PtrArray>();
  m_slots.SetAtGrow(i, created.get());
  return created.release();
}

// Takes ownership in every case: with a negative index the passed array is destroyed on return.
// The slots grow before the old array is deleted, so a failure to grow leaves that one in place.
void PtrArrayOfArrays::Adopt(int32_t i, std::unique_ptr<PtrArray> nested) {
  if (i < 0) return;
  if (i >= GetCount()) m_slots.SetSize(i + 1, true);
  delete GetNested(i);
  m_slots.GetItems()[i] = nested.release();
}

// Empties the slot without removing it, so the other nested arrays keep their indexes.
void PtrArrayOfArrays::DeleteNested(int32_t i) noexcept {
  if (i < 0 || i >= GetCount()) return;
  delete GetNested(i);
  m_slots.GetItems()[i] = nullptr;
}

void PtrArrayOfArrays::SetCount(int32_t n) {
  n = std::max(n, 0);
  // The arrays beyond n must be deleted while their slots still count; after SetSize nothing would
  // reach them.
  for (int32_t i = n; i < GetCount(); ++i) DeleteNested(i);
  m_slots.SetSize(n, true);
}

// The nested array object stays and keeps its block for refilling, unlike with DeleteNested.
void PtrArrayOfArrays::ClearNested(int32_t i) {
  if (PtrArray* nested = GetNested(i)) nested->RemoveAll();
}

bool PtrArrayOfArrays::IsNestedEmpty(int32_t i) const noexcept {
  const PtrArray* nested = GetNested(i);
  return !nested || nested->IsEmpty();
}
