#pragma once
// The program's universal pointer vector: a BlockHandle whose block is
// {count, capacity, capacity pointer slots}. Growth rules are fixed (callers
// and tests rely on the capacities they produce); reads outside the range
// give null instead of failing, and writes outside it do nothing (an insertion
// past the end appends). Bulk operations accept the array itself as their
// source. A capacity that would not fit 32 bits throws std::bad_alloc.

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "foundation/containers/BlockHandle.h"

// Compare callback of the sorts and merges: negative, zero or positive.
using PtrCompareFunc = int (*)(const void* a, const void* b, void* context);

// Order test over neighbouring pairs: bit 0 set when no pair compares above 0
// (ascending holds), bit 1 set when no pair compares below 0 (descending
// holds); 3 when all are equal, 0 when neither order holds.
int SortOrderTest(void* const* items, int32_t count, PtrCompareFunc compare, void* context);
inline int SortednessOfRun(void* const* items, int32_t count, PtrCompareFunc compare, void* context) {
  return SortOrderTest(items, count, compare, context);
}
// Reverses the order inside every run of neighbouring items that compare equal.
void ReverseEqualRuns(void** items, int32_t count, PtrCompareFunc compare, void* context);

// -1, 0, 1 on two items read as signed 32-bit integers (the low 32 bits of
// the slot, so both sign- and zero-extended stores compare right).
int CompareIntegers(const void* a, const void* b, void* context = nullptr);

class PtrArray : public BlockHandle {
 public:
  PtrArray() noexcept = default;

  // --- size and items
  int32_t GetCount() const noexcept { return m_block ? HeaderWord(0) : 0; }
  int32_t GetCapacity() const noexcept { return m_block ? HeaderWord(1) : 0; }
  bool IsEmpty() const noexcept { return GetCount() == 0; }
  void** GetItems() const noexcept { return static_cast<void**>(GetData()); }

  // --- growth primitives
  int32_t Add(void* item);
  // A negative index or one past the count appends.
  void InsertAt(int32_t index, void* item);
  void SetSize(int32_t n, bool zeroFill);
  void SetSizeZeroed(int32_t n);
  void** ResetWithCapacity(int32_t n);
  void ResetWithCapacityOf(const PtrArray& other);
  void** Allocate(int32_t n);
  void Reserve(int32_t n);
  void TruncateTo(int32_t n);
  void RemoveAll();
  void TakeOver(PtrArray& other) noexcept;
  void Swap(PtrArray& other) noexcept { BlockHandle::Swap(other); }

  // --- access (never allocates)
  void* GetAt(int32_t i) const noexcept;
  // Item i modulo the count, rounded towards minus infinity: -1 is the last.
  void* GetCyclic(int32_t i) const noexcept;
  void* GetFirst() const noexcept;
  void* GetLast() const noexcept;
  void* GetSingle() const noexcept;
  void** GetRange(void*** end) const noexcept;
  void* NextCyclic(const void* item) const noexcept;
  void* PrevCyclic(const void* item) const noexcept;
  int32_t Find(const void* item) const noexcept;
  int32_t CountNonNull() const noexcept;
  bool AreAllNull() const noexcept;
  bool IsEqual(const PtrArray& other) const noexcept;
  // True when the item at `index` is present; otherwise the candidates are
  // tried in order and the one found is written back into `index`.
  bool FirstPresentIndex(int32_t& index, std::initializer_list<int32_t> candidates) const noexcept;

  template <class T>
  T* At(int32_t i) const noexcept { return static_cast<T*>(GetAt(i)); }

  // --- adding and storing
  int32_t AddToFirstEmpty(void* item);
  int32_t AddUnique(void* item);
  int AddIfAbsent(void* item);
  void SetSingle(void* item);
  void PutFirst(void* item);
  void InsertNullsAtFront(int32_t n);
  void SetAtGrow(int32_t i, void* item);
  void SetAtOrSkipNull(int32_t i, void* item);
  void AssignItems(void* const* src, int32_t n);
  void Copy(const PtrArray& other);
  void Append(const PtrArray& other);
  void AppendUnique(const PtrArray& other);
  void PrependArray(const PtrArray& other);

  // --- removing and reordering (an index outside the items changes nothing)
  void RemoveAt(int32_t i);
  int32_t RemoveAtFast(int32_t i);
  int32_t Remove(const void* item);
  int RemoveFast(const void* item);
  int32_t Replace(const void* oldItem, void* newItem);
  int32_t RemoveAllOf(const void* value);
  int32_t TrimTrailingNulls();
  void* Pop();
  void Reverse(int32_t n = -1);
  int32_t MoveItem(int32_t i, int32_t offset);

  // --- sorting
  void Sort(bool ascending, PtrCompareFunc compare, void* context);
  void SortAscending(PtrCompareFunc compare, void* context) { Sort(true, compare, context); }
  void SortAscendingIfNeeded(PtrCompareFunc compare, void* context);
  // The key function gives a UTF-16 text for each item (null counts as
  // empty); items are ordered by the locale sort keys of those texts, stably.
  using TextKeyFunc = const char16_t* (*)(const void* item, void* context);
  void SortByTextKey(TextKeyFunc key, void* context = nullptr);
  void MergeSorted(const PtrArray& other, PtrCompareFunc compare, void* context);
  void FilterByPrefix(const char16_t* prefix, PtrArray& out) const;

  void CopyNested(const class PtrArrayOfArrays& arrays, int32_t i);

  // range-for over the items
  void** begin() const noexcept { return GetItems(); }
  void** end() const noexcept { return GetItems() ? GetItems() + GetCount() : nullptr; }

 private:
  void SetCount(int32_t n) noexcept { HeaderWord(0) = n; }
  // Replaces the block by one of the given capacity holding the first `keep`
  // items of the old one; the count becomes `keep`.
  void** Regrow(int64_t capacity, int32_t keep);
  // A new block with its header set; nothing of this array changes, so a
  // failure leaves the array as it was.
  static void* NewBlock(int64_t capacity, int32_t count);
  static void** ItemsOf(void* block) noexcept {
    return reinterpret_cast<void**>(static_cast<char*>(block) + kHeaderSize);
  }
  void ReplaceBlock(void* block) noexcept {
    FreeBlock(m_block);
    m_block = block;
  }
  // Stable; sorts in place when no scratch memory can be had.
  void MergeSortAscending(PtrCompareFunc compare, void* context);
  // Tests build arrays of sizes no test could fill.
  friend struct PtrArrayTestAccess;
};

// A pointer array whose items are separately allocated pointer arrays, owned
// by the outer array. It holds a pointer array rather than being one, so
// that nothing meant for plain items (Copy, RemoveAll, SetAtGrow...) can
// copy, drop or replace a nested array without its owner knowing: every
// change of a slot goes through the operations below. A slot may be empty
// (null).
class PtrArrayOfArrays {
 public:
  PtrArrayOfArrays() noexcept = default;
  ~PtrArrayOfArrays();
  PtrArrayOfArrays(const PtrArrayOfArrays&) = delete;
  PtrArrayOfArrays& operator=(const PtrArrayOfArrays&) = delete;

  int32_t GetCount() const noexcept { return m_slots.GetCount(); }
  bool IsEmpty() const noexcept { return m_slots.IsEmpty(); }
  bool HasBlock() const noexcept { return m_slots.HasBlock(); }

  // Deletes every nested array; the count becomes 0 (the block is kept).
  void DeleteAll();
  PtrArray* GetNested(int32_t i) const noexcept { return static_cast<PtrArray*>(m_slots.GetAt(i)); }
  // The nested array at i, made (and the slots grown) when missing; null for
  // a negative index.
  PtrArray* GetOrCreate(int32_t i);
  // Takes ownership of `nested` at slot i (grown as needed), deleting the
  // array that was there; nothing for a negative index (nested is freed).
  void Adopt(int32_t i, std::unique_ptr<PtrArray> nested);
  // Deletes the nested array at i; the slot stays, empty.
  void DeleteNested(int32_t i) noexcept;
  // Empties the nested array at i (it stays).
  void ClearNested(int32_t i);
  bool IsNestedEmpty(int32_t i) const noexcept;
  // n slots: new ones empty, nested arrays beyond n deleted.
  void SetCount(int32_t n);
  // Drops the empty slots at the end; returns how many went.
  int32_t TrimTrailingNulls() { return m_slots.TrimTrailingNulls(); }

 private:
  PtrArray m_slots;
};
