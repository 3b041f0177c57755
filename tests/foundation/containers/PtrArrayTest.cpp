/*
 * Exercises the pointer array and its owning variant through their public calls, checking
 * contents, counts and capacities after each step. Most tests store small integers cast to
 * pointers, so a result can be compared as a plain list of numbers; the sorting and filtering
 * tests store real records or strings because their callbacks read them. Exact capacities matter
 * throughout, since they decide whether an operation works in place or moves to a new block, and
 * several tests are set up to hit one path or the other. Compile-time checks near the end pin
 * which containers may be copied, swapped or cleared.
 */
#include "foundation/containers/PtrArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <concepts>
#include <cstring>
#include <new>
#include <memory>
#include <random>
#include <type_traits>
#include <vector>

#include "foundation/containers/MemoryArena.h"
#include "foundation/text/TextBuffer.h"

namespace {

// Makes an item out of a number. Such items are only stored and compared, never dereferenced, and
// P(0) is the null item.
void* P(intptr_t n) { return reinterpret_cast<void*>(n); }

std::vector<intptr_t> Items(const PtrArray& a) {
  std::vector<intptr_t> out;
  for (void* item : a) out.push_back(reinterpret_cast<intptr_t>(item));
  return out;
}

// An array filled by Add, so its capacities are the ones Add produces.
struct Arr : PtrArray {
  // Each time the block is full, Add grows it to 2 x capacity + 4, giving 4, 12, 28. So up to four
  // values leave a capacity of 4 and five leave 12, which the growth tests below count on.
  Arr(std::initializer_list<intptr_t> values) {
    for (intptr_t v : values) Add(P(v));
  }
};

using IntItems = std::vector<intptr_t>;

// A block whose header claims a capacity near the 32-bit limit; only its
// header is real, so only operations that fail before touching items may run.
void* FakeHugeBlock(int32_t count, int32_t capacity) {
  // Room for the header and one slot. It comes from plain operator new, so the test must release
  // it with plain operator delete after detaching it.
  void* block = ::operator new(BlockHandle::kHeaderSize + sizeof(void*));
  // The header starts with two 32-bit integers, the count and then the capacity.
  static_cast<int32_t*>(block)[0] = count;
  static_cast<int32_t*>(block)[1] = capacity;
  return block;
}

}  // namespace

// Puts a fake block into an array and takes it back out.
struct PtrArrayTestAccess {
  // Attach and Detach are not reachable from ordinary code, as the static assertions further down
  // check, so this struct relies on being a friend of PtrArray. It therefore stays outside the
  // unnamed namespace, where it would be a different type from the befriended one.
  static void Attach(PtrArray& array, void* block) { array.Attach(block); }
  static void* Detach(PtrArray& array) { return array.Detach(); }
};

TEST(PtrArrayGrowth, AddAndInsertFollowTheCapacityRules) {
  PtrArray a;
  EXPECT_EQ(a.GetCapacity(), 0);
  EXPECT_FALSE(a.HasBlock());
  std::vector<int32_t> capacities;
  for (int i = 0; i < 13; ++i) {
    EXPECT_EQ(a.Add(P(i + 1)), i);
    capacities.push_back(a.GetCapacity());
  }
  // A new block is needed only when the count has reached the capacity: 2 x 0 + 4 = 4, then 2 x 4
  // + 4 = 12 at the fifth item and 2 x 12 + 4 = 28 at the thirteenth.
  EXPECT_EQ(capacities[0], 4);
  EXPECT_EQ(capacities[3], 4);
  EXPECT_EQ(capacities[4], 12);   // the fifth Add
  EXPECT_EQ(capacities[11], 12);
  EXPECT_EQ(capacities[12], 28);  // the thirteenth
  EXPECT_EQ(Items(a), (IntItems{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));

  PtrArray b;
  b.InsertAt(5, P(10));  // the index plays no part on an empty handle
  EXPECT_EQ(b.GetCapacity(), 1);
  EXPECT_EQ(Items(b), (IntItems{10}));
  b.InsertAt(0, P(20));
  EXPECT_EQ(b.GetCapacity(), 4);  // 2 x 1 + 2
  EXPECT_EQ(Items(b), (IntItems{20, 10}));
  // A negative index appends, just as one past the end does. These two calls fill the four slots,
  // so the next insertion has to grow to 2 x 4 + 2 = 10.
  b.InsertAt(-1, P(30));
  b.InsertAt(99, P(40));  // past the end appends
  b.InsertAt(1, P(50));
  EXPECT_EQ(Items(b), (IntItems{20, 50, 10, 30, 40}));
  EXPECT_EQ(b.GetCapacity(), 10);
}

TEST(PtrArrayGrowth, SizingOperations) {
  PtrArray a;
  // Without a block the capacity is exactly the size asked for, and the new slots are null.
  a.SetSize(3, true);
  EXPECT_EQ(a.GetCapacity(), 3);
  EXPECT_EQ(Items(a), (IntItems{0, 0, 0}));
  a.GetItems()[0] = P(7);
  a.SetSize(5, true);  // new capacity n + old capacity
  EXPECT_EQ(a.GetCapacity(), 8);
  EXPECT_EQ(Items(a), (IntItems{7, 0, 0, 0, 0}));
  // Shrinking only lowers the count; the block of 8 stays, and a negative size counts as 0.
  a.SetSize(2, true);
  EXPECT_EQ(a.GetCount(), 2);
  a.SetSize(-1, true);
  EXPECT_EQ(a.GetCount(), 0);
  EXPECT_EQ(a.GetCapacity(), 8);

  PtrArray s;
  // Storing past the end fills the gap before it with nulls, here slots 0 to 2.
  s.SetAtGrow(3, P(9));
  EXPECT_EQ(Items(s), (IntItems{0, 0, 0, 9}));
  s.SetAtGrow(-1, P(1));  // ignored
  // A null past the end would only lengthen the array, so it is dropped and the count stays 4. A
  // real item at 5 does extend it, leaving slot 4 null.
  s.SetAtOrSkipNull(6, nullptr);
  EXPECT_EQ(s.GetCount(), 4);
  s.SetAtOrSkipNull(1, nullptr);
  s.SetAtOrSkipNull(5, P(2));
  EXPECT_EQ(Items(s), (IntItems{0, 0, 0, 9, 0, 2}));

  PtrArray r;
  EXPECT_EQ(r.ResetWithCapacity(0), nullptr);
  EXPECT_FALSE(r.HasBlock());
  EXPECT_EQ(r.Allocate(-3), nullptr);
  void** items = r.Allocate(3);
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(r.GetCount(), 3);
  EXPECT_EQ(r.GetCapacity(), 3);
  r.ResetWithCapacity(2);  // large enough: block kept, count 0
  // The same address as before shows that the block was reused and not replaced by one of equal
  // size.
  EXPECT_EQ(r.GetItems(), items);
  EXPECT_EQ(r.GetCount(), 0);
  r.Allocate(-5);
  EXPECT_EQ(r.GetCount(), 0);

  PtrArray v;
  v.Reserve(0);
  EXPECT_FALSE(v.HasBlock());
  v.Reserve(5);
  EXPECT_EQ(v.GetCapacity(), 5);
  // Four items leave one of the five slots free, fewer than the three asked for next, so Reserve
  // has to grow: 4 + 3 + max(4, 3) = 11.
  for (int i = 0; i < 4; ++i) v.Add(P(i + 1));
  v.Reserve(3);  // count + n + max(count, n)
  EXPECT_EQ(v.GetCapacity(), 11);
  EXPECT_EQ(Items(v), (IntItems{1, 2, 3, 4}));
  v.TruncateTo(-4);
  EXPECT_EQ(v.GetCount(), 0);
  PtrArray none;
  none.TruncateTo(-1);  // an empty array has no block to write a count into
  EXPECT_FALSE(none.HasBlock());

  Arr z{1, 2};
  // Unlike SetSize, this clears the items already there as well as the new slot.
  z.SetSizeZeroed(3);
  EXPECT_EQ(Items(z), (IntItems{0, 0, 0}));
}

TEST(PtrArrayGrowth, CapacityBeyond32BitsThrowsBadAlloc) {
  PtrArray full;
  // Count equals capacity, so one more item already needs growth, and doubling 0x7FFFFFF0 leaves
  // the 32-bit range. The size check has to come before any item is moved, because the slots the
  // header promises do not exist.
  PtrArrayTestAccess::Attach(full, FakeHugeBlock(0x7FFFFFF0, 0x7FFFFFF0));
  EXPECT_THROW(full.Add(P(1)), std::bad_alloc);
  EXPECT_THROW(full.InsertAt(0, P(1)), std::bad_alloc);
  EXPECT_THROW(full.InsertNullsAtFront(0x7FFFFFFF), std::bad_alloc);
  EXPECT_THROW(full.Reserve(0x7FFFFFFF), std::bad_alloc);
  // The count is intact only if the header is written after the size check. The fake block is then
  // taken out, so that the array's destructor has nothing to free.
  EXPECT_EQ(full.GetCount(), 0x7FFFFFF0);  // unchanged by the failures
  ::operator delete(PtrArrayTestAccess::Detach(full));

  Arr some{1, 2};
  PtrArray big;
  PtrArrayTestAccess::Attach(big, FakeHugeBlock(0x7FFFFFFF, 0x7FFFFFFF));
  // 2 + 0x7FFFFFFF does not fit in 32 bits. The sum must be refused before the source is read, as
  // only one of its slots is real.
  EXPECT_THROW(some.Append(big), std::bad_alloc);
  EXPECT_THROW(some.PrependArray(big), std::bad_alloc);
  EXPECT_EQ(Items(some), (IntItems{1, 2}));
  ::operator delete(PtrArrayTestAccess::Detach(big));
}

TEST(PtrArrayAccess, ReadsOutsideTheRangeGiveNull) {
  PtrArray empty;
  Arr a{10, 20, 30};
  // In the at column 0 means null. The cyclic column is the item at the index modulo 3, taken as
  // non-negative: -4 becomes 2 and gives 30, 7 becomes 1 and gives 20, and INT32_MIN also becomes
  // 1.
  struct Case {
    int32_t index;
    intptr_t at;
    intptr_t cyclic;
  } cases[] = {
      {0, 10, 10}, {2, 30, 30}, {3, 0, 10}, {-1, 0, 30}, {-3, 0, 10}, {-4, 0, 30}, {7, 0, 20}, {INT32_MIN, 0, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(a.GetAt(c.index), P(c.at));
    EXPECT_EQ(a.GetCyclic(c.index), P(c.cyclic));
    EXPECT_EQ(empty.GetAt(c.index), nullptr);
    EXPECT_EQ(empty.GetCyclic(c.index), nullptr);
  }
  EXPECT_EQ(a.GetFirst(), P(10));
  EXPECT_EQ(a.GetLast(), P(30));
  // GetSingle returns an item only when the count is exactly one.
  EXPECT_EQ(a.GetSingle(), nullptr);
  EXPECT_EQ(Arr({5}).GetSingle(), P(5));
  EXPECT_EQ(empty.GetFirst(), nullptr);
  EXPECT_EQ(empty.GetLast(), nullptr);

  void* sentinel = nullptr;
  // Starts out non-null, so that finding null afterwards proves GetRange wrote it for an array
  // without a block.
  void** end = &sentinel;
  EXPECT_EQ(empty.GetRange(&end), nullptr);
  EXPECT_EQ(end, nullptr);
  void** begin = a.GetRange(&end);
  EXPECT_EQ(end - begin, 3);
}

TEST(PtrArrayAccess, CyclicNeighboursSearchesAndEquality) {
  Arr one{1};
  // A lone item is not reported as its own neighbour. With two items, the next and the previous
  // one are the same other item.
  EXPECT_EQ(one.NextCyclic(P(1)), nullptr);
  EXPECT_EQ(one.PrevCyclic(P(1)), nullptr);
  Arr two{1, 2};
  EXPECT_EQ(two.NextCyclic(P(1)), P(2));
  EXPECT_EQ(two.NextCyclic(P(2)), P(1));
  EXPECT_EQ(two.PrevCyclic(P(1)), P(2));
  EXPECT_EQ(two.PrevCyclic(P(2)), P(1));
  EXPECT_EQ(two.NextCyclic(P(3)), nullptr);

  Arr a{0, 5, 0, 7};
  EXPECT_EQ(a.Find(P(7)), 3);
  EXPECT_EQ(a.Find(P(8)), -1);
  EXPECT_EQ(a.CountNonNull(), 2);
  EXPECT_FALSE(a.AreAllNull());
  EXPECT_TRUE(Arr({0, 0}).AreAllNull());

  // One array never had a block and the other has a block with count 0. Equality looks at the
  // items alone, so they match in both directions.
  PtrArray never;
  Arr cleared{1};
  cleared.RemoveAll();
  EXPECT_TRUE(never.IsEqual(cleared));
  EXPECT_TRUE(cleared.IsEqual(never));
  EXPECT_FALSE(never.IsEqual(one));
  EXPECT_TRUE(two.IsEqual(Arr({1, 2})));
  EXPECT_FALSE(two.IsEqual(Arr({2, 1})));

  int32_t index = 1;
  // The index passed in is tried first, then the candidates up to the -1 that ends the list. Slot
  // 1 holds 5, so it stands although slot 3 is filled too.
  EXPECT_TRUE(a.FirstPresentIndex(index, {3, -1}));
  EXPECT_EQ(index, 1);
  index = 0;
  // Slots 0 and 2 are null and 9 is out of range, which counts as absent, so the search arrives at
  // 3.
  EXPECT_TRUE(a.FirstPresentIndex(index, {2, 9, 3, -1}));
  EXPECT_EQ(index, 3);
  index = 0;
  // The -1 stops the search before 3 is reached, and a failed search leaves the index alone.
  EXPECT_FALSE(a.FirstPresentIndex(index, {2, -1, 3}));
  EXPECT_EQ(index, 0);
}

TEST(PtrArrayStoring, AddingVariants) {
  Arr a{1, 0, 3};
  // The null in slot 1 is filled first; with no null left, the second call appends at 3.
  EXPECT_EQ(a.AddToFirstEmpty(P(2)), 1);
  EXPECT_EQ(a.AddToFirstEmpty(P(4)), 3);
  // AddUnique returns where the item is, whether found or appended, while AddIfAbsent returns how
  // many items it added, 0 or 1.
  EXPECT_EQ(a.AddUnique(P(3)), 2);
  EXPECT_EQ(a.AddUnique(P(5)), 4);
  EXPECT_EQ(a.AddIfAbsent(P(5)), 0);
  EXPECT_EQ(a.AddIfAbsent(P(6)), 1);
  EXPECT_EQ(Items(a), (IntItems{1, 2, 3, 4, 5, 6}));

  a.SetSingle(P(9));
  EXPECT_EQ(Items(a), (IntItems{9}));
  PtrArray s;
  s.SetSingle(P(8));
  EXPECT_EQ(s.GetCapacity(), 4);

  Arr f{1, 2};
  // The old first item moves to the end to make way, so the items between keep their places and
  // nothing is shifted.
  f.PutFirst(P(3));
  EXPECT_EQ(Items(f), (IntItems{3, 2, 1}));

  Arr n{1, 2, 3, 4};
  // Six items do not fit in four slots, so the capacity becomes 2 x (4 + 2) + 2 = 14. The next
  // call needs seven and shifts in place.
  n.InsertNullsAtFront(2);  // capacity 2 x (count + n) + 2
  EXPECT_EQ(n.GetCapacity(), 14);
  EXPECT_EQ(Items(n), (IntItems{0, 0, 1, 2, 3, 4}));
  n.InsertNullsAtFront(1);
  EXPECT_EQ(n.GetCapacity(), 14);
  EXPECT_EQ(Items(n), (IntItems{0, 0, 0, 1, 2, 3, 4}));
  PtrArray e;
  e.InsertNullsAtFront(2);
  EXPECT_EQ(Items(e), (IntItems{0, 0}));

  Arr u{1, 2};
  // Each source item is checked against what has been appended so far, so the second 3 is dropped
  // as well as the 2 and the 1.
  u.AppendUnique(Arr{2, 3, 3, 1, 4});
  EXPECT_EQ(Items(u), (IntItems{1, 2, 3, 4}));
}

TEST(PtrArrayStoring, BulkOperationsAndTheirGrowth) {
  Arr a{1, 2, 3};  // capacity 4
  a.Append(Arr{4, 5});          // total 5: capacity 2 x 5 + 4
  EXPECT_EQ(a.GetCapacity(), 14);
  EXPECT_EQ(Items(a), (IntItems{1, 2, 3, 4, 5}));

  PtrArray empty;
  empty.Append(Arr{7, 8});  // an empty array copies: exact capacity
  EXPECT_EQ(empty.GetCapacity(), 2);

  Arr p{3, 4, 5};
  p.PrependArray(Arr{1, 2});  // capacity 2 x total
  EXPECT_EQ(p.GetCapacity(), 10);
  EXPECT_EQ(Items(p), (IntItems{1, 2, 3, 4, 5}));
  // Six items fit in the ten slots, so this call takes the in-place path.
  p.PrependArray(Arr{0});
  EXPECT_EQ(Items(p), (IntItems{0, 1, 2, 3, 4, 5}));

  Arr c{1, 2, 3, 4, 5};
  // A source that fits reuses the block, so the capacity stays at the 12 that five Adds produced.
  c.Copy(Arr{9});
  EXPECT_EQ(Items(c), (IntItems{9}));
  EXPECT_EQ(c.GetCapacity(), 12);
  c.Copy(PtrArray());
  EXPECT_EQ(c.GetCount(), 0);

  PtrArray g;
  void* src[] = {P(1), P(2), P(3)};
  g.AssignItems(src, 3);
  EXPECT_EQ(Items(g), (IntItems{1, 2, 3}));
  // A null source sets the count and writes no items, so 1 and 2 are still there from the call
  // before.
  g.AssignItems(nullptr, 2);  // slots keep what they held
  EXPECT_EQ(Items(g), (IntItems{1, 2}));
  g.AssignItems(src, 0);
  EXPECT_EQ(g.GetCount(), 0);
}

TEST(PtrArrayStoring, SourcesThatAreTheArrayItself) {
  Arr a{1, 2, 3};  // capacity 4: appending grows
  // Six items exceed the capacity of 4, so the block being read is also the one being replaced.
  // The source count has to be taken before the array's own count changes, or too much would be
  // copied.
  a.Append(a);
  EXPECT_EQ(Items(a), (IntItems{1, 2, 3, 1, 2, 3}));
  a.Append(a);  // room now: no growth
  EXPECT_EQ(Items(a), (IntItems{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}));

  Arr c{1, 2};
  c.Copy(c);
  EXPECT_EQ(Items(c), (IntItems{1, 2}));

  Arr p{1, 2, 3};  // grows
  p.PrependArray(p);
  EXPECT_EQ(Items(p), (IntItems{1, 2, 3, 1, 2, 3}));
  Arr q{1, 2};
  q.Reserve(10);  // in place
  // The array's own items first move up two slots, and since they are also the source, they must
  // be read from where they are now.
  q.PrependArray(q);
  EXPECT_EQ(Items(q), (IntItems{1, 2, 1, 2}));

  Arr g{1, 2, 3, 4};  // capacity 4
  // Source and destination overlap by two slots, so the copy must behave like memmove. Afterwards
  // the slots hold 2, 3, 4, 4 with a count of 3.
  g.AssignItems(g.GetItems() + 1, 3);
  EXPECT_EQ(Items(g), (IntItems{2, 3, 4}));
  g.AssignItems(g.GetItems(), 4);  // the slot past the count still holds 4
  EXPECT_EQ(Items(g), (IntItems{2, 3, 4, 4}));

  Arr m{1, 3};
  // Each item ties with itself, so it appears twice. The source must stay readable until the
  // merged result is complete.
  m.MergeSorted(m, CompareIntegers, nullptr);
  EXPECT_EQ(Items(m), (IntItems{1, 1, 3, 3}));
}

TEST(PtrArrayRemoving, RemovalsAndReordering) {
  Arr a{1, 2, 3, 4, 5};
  a.RemoveAt(1);
  // Indices outside the range are ignored; after the first removal four items are left, so 4 is
  // already past the end.
  a.RemoveAt(-1);
  a.RemoveAt(4);
  EXPECT_EQ(Items(a), (IntItems{1, 3, 4, 5}));
  // The last item fills the gap, which saves the shift but gives up the order. The result is the
  // count afterwards, unchanged at 3 for a bad index.
  EXPECT_EQ(a.RemoveAtFast(0), 3);
  EXPECT_EQ(Items(a), (IntItems{5, 3, 4}));
  EXPECT_EQ(a.RemoveAtFast(3), 3);
  EXPECT_EQ(a.RemoveAtFast(-2), 3);
  // Remove returns the index the item had, or -1 if it was absent; RemoveFast below returns 0 for
  // an absent item.
  EXPECT_EQ(a.Remove(P(3)), 1);
  EXPECT_EQ(a.Remove(P(3)), -1);
  EXPECT_EQ(Items(a), (IntItems{5, 4}));
  PtrArray empty;
  empty.RemoveAt(0);
  EXPECT_EQ(empty.RemoveAtFast(0), 0);
  EXPECT_EQ(empty.Pop(), nullptr);

  Arr f{1, 2, 3, 4};
  EXPECT_EQ(f.RemoveFast(P(2)), 1);
  EXPECT_EQ(f.RemoveFast(P(9)), 0);
  EXPECT_EQ(Items(f), (IntItems{1, 4, 3}));
  EXPECT_EQ(f.Replace(P(4), P(8)), 1);
  EXPECT_EQ(f.Replace(P(4), P(8)), -1);
  EXPECT_EQ(f.Pop(), P(3));
  EXPECT_EQ(Items(f), (IntItems{1, 8}));

  Arr n{0, 1, 0, 2, 0, 0};
  // Returns how many nulls were cut off the end. The two further forward stay until RemoveAllOf
  // takes them out, keeping the order of the rest.
  EXPECT_EQ(n.TrimTrailingNulls(), 2);
  EXPECT_EQ(n.RemoveAllOf(nullptr), 2);
  EXPECT_EQ(Items(n), (IntItems{1, 2}));
  EXPECT_EQ(empty.RemoveAllOf(nullptr), 0);

  Arr r{1, 2, 3, 4, 5};
  r.Reverse(3);
  EXPECT_EQ(Items(r), (IntItems{3, 2, 1, 4, 5}));
  r.Reverse();
  EXPECT_EQ(Items(r), (IntItems{5, 4, 1, 2, 3}));
  // A length beyond the count is cut back to it, so this reverses all five items.
  r.Reverse(99);
  EXPECT_EQ(Items(r), (IntItems{3, 2, 1, 4, 5}));
}

// The target is index + offset held within 0 and 2, and the result is the new index, or -1 if
// nothing moved or the index was bad. From 0 by 99 the item lands at 2, giving 2, 3, 1; from 2 by
// 5 it is already last. The sum 1 + INT32_MAX does not fit in 32 bits, so the clamping must not
// rely on it.
TEST(PtrArrayRemoving, MoveItemClampsTheTarget) {
  struct Case {
    int32_t index, offset, result;
    IntItems items;
  } cases[] = {
      {0, 99, 2, {2, 3, 1}},
      {2, 5, -1, {1, 2, 3}},
      {2, -1, 1, {1, 3, 2}},
      {1, INT32_MIN, 0, {2, 1, 3}},
      {1, INT32_MAX, 2, {1, 3, 2}},
      {3, -1, -1, {1, 2, 3}},
      {-1, 1, -1, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " by " << c.offset);
    Arr a{1, 2, 3};
    EXPECT_EQ(a.MoveItem(c.index, c.offset), c.result);
    EXPECT_EQ(Items(a), c.items);
  }
}

namespace {

// Only key takes part in comparisons; seq records the input position, so a change in the order of
// equal items shows up.
struct Rec {
  int key;
  int seq;
};

int CompareRecs(const void* a, const void* b, void* context) {
  // A non-null context is a counter, which lets a test tell the linear path from a full sort.
  if (context) ++*static_cast<int*>(context);
  int ka = static_cast<const Rec*>(a)->key, kb = static_cast<const Rec*>(b)->key;
  return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

std::vector<std::pair<int, int>> Keys(const PtrArray& a) {
  std::vector<std::pair<int, int>> out;
  for (void* item : a) out.emplace_back(static_cast<Rec*>(item)->key, static_cast<Rec*>(item)->seq);
  return out;
}

}  // namespace

TEST(PtrArraySort, OrderTestAndEqualRuns) {
  auto test = [](IntItems values) {
    PtrArray a;
    for (intptr_t v : values) a.Add(P(v));
    return SortOrderTest(a.GetItems(), a.GetCount(), CompareIntegers, nullptr);
  };
  // The result is a pair of bits: 1 for nowhere descending, 2 for nowhere ascending. No items, one
  // item or all equal items satisfy both and give 3, while 1, 3, 2 satisfies neither and gives 0.
  EXPECT_EQ(test({}), 3);
  EXPECT_EQ(test({5}), 3);
  EXPECT_EQ(test({2, 2, 2}), 3);
  EXPECT_EQ(test({1, 2, 2, 3}), 1);
  EXPECT_EQ(test({3, 3, 1}), 2);
  EXPECT_EQ(test({1, 3, 2}), 0);
  EXPECT_EQ(SortednessOfRun(nullptr, 0, CompareIntegers, nullptr), 3);

  Rec r[] = {{1, 0}, {1, 1}, {2, 2}, {3, 3}, {3, 4}, {3, 5}};
  PtrArray a;
  for (Rec& x : r) a.Add(&x);
  // Reversing a whole array also turns its equal items round. Turning each equal run as well
  // cancels that, which is how descending input can be sorted stably without merging.
  ReverseEqualRuns(a.GetItems(), a.GetCount(), CompareRecs, nullptr);
  EXPECT_EQ(Keys(a), (std::vector<std::pair<int, int>>{{1, 1}, {1, 0}, {2, 2}, {3, 5}, {3, 4}, {3, 3}}));

  // Negative items compare as signed 32-bit values, whichever way they were widened.
  EXPECT_EQ(CompareIntegers(P(-1), P(1)), -1);
  // The two pointers differ in their upper half on a 64-bit platform, but their low 32 bits are
  // the same and those alone are compared.
  EXPECT_EQ(CompareIntegers(P(static_cast<intptr_t>(0xFFFFFFFFu)), P(-1)), 0);
  EXPECT_EQ(CompareIntegers(P(7), P(7)), 0);
}

TEST(PtrArraySort, StableInBothDirectionsAgainstTheStandardLibrary) {
  // A fixed seed gives the same records in each run, so a failure can be repeated.
  std::mt19937 gen(42);
  for (int n : {0, 1, 2, 3, 7, 64, 257, 1000}) {
    // One key makes all items equal, a pure test of stability; with 50 keys the larger sizes still
    // hold many ties.
    for (int range : {1, 3, 50}) {
      std::vector<Rec> recs(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) recs[static_cast<size_t>(i)] = Rec{static_cast<int>(gen() % range), i};
      for (bool ascending : {true, false}) {
        SCOPED_TRACE(testing::Message() << n << " items, " << range << " keys, ascending " << ascending);
        PtrArray a;
        // The array holds pointers into recs, so recs must not be resized while it is in use.
        // Sorting moves only the pointers, which leaves the input unchanged for the second
        // direction.
        for (Rec& r : recs) a.Add(&r);
        a.Sort(ascending, CompareRecs, nullptr);
        std::vector<Rec> expected = recs;
        // Descending order uses its own comparison instead of reversing the ascending result,
        // since reversal would also flip the ties that must keep their input order.
        std::stable_sort(expected.begin(), expected.end(), [&](const Rec& x, const Rec& y) {
          return ascending ? x.key < y.key : x.key > y.key;
        });
        std::vector<std::pair<int, int>> want;
        for (const Rec& r : expected) want.emplace_back(r.key, r.seq);
        EXPECT_EQ(Keys(a), want);
      }
    }
  }
}

TEST(PtrArraySort, PresortedInputTakesTheShortCut) {
  // Descending input sorted ascending: equal items keep their earlier order.
  Rec r[] = {{5, 0}, {4, 1}, {4, 2}, {4, 3}, {1, 4}, {1, 5}};
  PtrArray a;
  for (Rec& x : r) a.Add(&x);
  int calls = 0;
  a.Sort(true, CompareRecs, &calls);
  EXPECT_EQ(Keys(a), (std::vector<std::pair<int, int>>{{1, 4}, {1, 5}, {4, 1}, {4, 2}, {4, 3}, {5, 0}}));
  EXPECT_LT(calls, 12);  // a linear pass and the run reversal, no merge sort

  calls = 0;
  a.Sort(true, CompareRecs, &calls);  // already in order
  // Six items have five neighbouring pairs, and one comparison of each is enough to see that
  // nothing needs moving.
  EXPECT_EQ(calls, 5);
  a.Sort(false, CompareRecs, nullptr);
  EXPECT_EQ(Keys(a), (std::vector<std::pair<int, int>>{{5, 0}, {4, 1}, {4, 2}, {4, 3}, {1, 4}, {1, 5}}));

  // These three are in neither order, so the sort cannot be settled by a reversal, while the
  // descending array below can.
  Arr ints{3, 1, 2};
  ints.SortAscendingIfNeeded(CompareIntegers, nullptr);
  EXPECT_EQ(Items(ints), (IntItems{1, 2, 3}));
  Arr desc{3, 2, 1};
  desc.SortAscending(CompareIntegers, nullptr);
  EXPECT_EQ(Items(desc), (IntItems{1, 2, 3}));
  PtrArray none;
  none.Sort(true, CompareIntegers, nullptr);
  EXPECT_FALSE(none.HasBlock());
}

TEST(PtrArraySort, MergeSortedKeepsOwnItemsFirstOnTies) {
  Rec own[] = {{1, 0}, {3, 1}, {5, 2}};
  // Sequence numbers from 10 up mark the items that come from the other array. At keys 3 and 5 the
  // array's own item has to come first.
  Rec other[] = {{0, 10}, {3, 11}, {5, 12}, {9, 13}};
  PtrArray a, b;
  for (Rec& x : own) a.Add(&x);
  for (Rec& x : other) b.Add(&x);
  a.MergeSorted(b, CompareRecs, nullptr);
  EXPECT_EQ(Keys(a), (std::vector<std::pair<int, int>>{{0, 10}, {1, 0}, {3, 1}, {3, 11}, {5, 2}, {5, 12}, {9, 13}}));
  PtrArray empty;
  empty.MergeSorted(b, CompareRecs, nullptr);
  // Equality compares the pointers, so the merged array shares the records and does not copy them.
  EXPECT_TRUE(empty.IsEqual(b));
  b.MergeSorted(PtrArray(), CompareRecs, nullptr);
  EXPECT_EQ(b.GetCount(), 4);
}

TEST(PtrArrayOfArraysTest, NestedArraysAreOwnedAndFreed) {
  PtrArrayOfArrays outer;
  // A slot that does not exist, a null slot and a nested array without items all count as empty.
  EXPECT_TRUE(outer.IsNestedEmpty(0));
  EXPECT_EQ(outer.GetOrCreate(-1), nullptr);
  // Only slot 2 gets an array; slots 0 and 1 are added as nulls. Asking for 2 again returns the
  // same object.
  PtrArray* second = outer.GetOrCreate(2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(outer.GetCount(), 3);
  EXPECT_EQ(outer.GetNested(0), nullptr);
  EXPECT_EQ(outer.GetOrCreate(2), second);
  EXPECT_TRUE(outer.IsNestedEmpty(2));
  second->Add(P(1));
  second->Add(P(2));
  EXPECT_FALSE(outer.IsNestedEmpty(2));

  PtrArray copy;
  copy.CopyNested(outer, 2);
  EXPECT_EQ(Items(copy), (IntItems{1, 2}));
  // Slot 0 holds no array, so the two items copied before are cleared.
  copy.CopyNested(outer, 0);
  EXPECT_EQ(copy.GetCount(), 0);

  // Clearing empties the nested array but keeps the object, so second remains valid. An index past
  // the end is ignored.
  outer.ClearNested(2);
  outer.ClearNested(7);
  EXPECT_TRUE(outer.IsNestedEmpty(2));
  EXPECT_EQ(outer.GetNested(2), second);
  outer.GetOrCreate(0)->Add(P(5));
  // From here on second points to a deleted array and must not be used, although the outer block
  // is kept for reuse.
  outer.DeleteAll();  // the leak checker sees every nested block go
  EXPECT_EQ(outer.GetCount(), 0);
  EXPECT_TRUE(outer.HasBlock());
  outer.GetOrCreate(1)->Add(P(3));  // freed by the destructor

  // Slots change hands only through the owner's operations.
  auto adopted = std::make_unique<PtrArray>();
  adopted->Add(P(4));
  outer.Adopt(5, std::move(adopted));
  EXPECT_EQ(outer.GetCount(), 6);
  outer.Adopt(5, std::make_unique<PtrArray>());  // the one there is deleted
  outer.DeleteNested(1);
  EXPECT_EQ(outer.GetNested(1), nullptr);
  outer.SetCount(2);  // the nested array at 5 goes with its slot
  EXPECT_EQ(outer.GetCount(), 2);
  // Slot 0 was only skipped over by GetOrCreate(1) and slot 1 was deleted, so both are null and
  // both are trimmed.
  EXPECT_EQ(outer.TrimTrailingNulls(), 2);
}

// Ownership is a property of the types. An array of arrays is no plain
// array: a plain Copy would share its nested arrays (deleted twice) and a
// plain RemoveAll would drop them (leaked). A block moves only between
// containers of one kind: a text buffer's block swapped into an arena, or
// a raw block attached to a text buffer, would be freed by the wrong rules.
template <class A, class B>
concept CanSwap = requires(A& a, B& b) { a.Swap(b); };
// Access is part of what a requires expression tests, so a private or protected member makes the
// concept false just as a missing one does.
template <class A>
concept CanAttachRawBlock = requires(A& a, void* block) { a.Attach(block); };
template <class A>
concept CanDetachRawBlock = requires(A& a) { a.Detach(); };
// A public base would make these conversions work and let the plain array's operations be called
// on an owner through a base reference.
static_assert(!std::is_convertible_v<PtrArrayOfArrays&, PtrArray&>);
static_assert(!std::is_convertible_v<PtrArrayOfArrays&, BlockHandle&>);
template <class A, class B>
concept CanCopy = requires(A& a, const B& b) { a.Copy(b); };
template <class A>
concept CanRemoveAll = requires(A& a) { a.RemoveAll(); };
static_assert(!CanCopy<PtrArrayOfArrays, PtrArray> && !CanCopy<PtrArray, PtrArrayOfArrays>);
static_assert(!CanRemoveAll<PtrArrayOfArrays>);
static_assert(CanSwap<TextBuffer, TextBuffer> && CanSwap<PtrArray, PtrArray> && CanSwap<CMemoryArena, CMemoryArena>);
static_assert(!CanSwap<TextBuffer, CMemoryArena> && !CanSwap<TextBuffer, PtrArray> && !CanSwap<PtrArray, TextBuffer>);
static_assert(!CanSwap<BlockHandle, BlockHandle>);
static_assert(!CanAttachRawBlock<TextBuffer> && !CanAttachRawBlock<PtrArray> && !CanAttachRawBlock<BlockHandle>);
static_assert(!CanDetachRawBlock<TextBuffer> && !CanDetachRawBlock<PtrArray> && !CanDetachRawBlock<BlockHandle>);

TEST(PtrArrayOfArraysTest, TypedTransfersMoveWholeContainers) {
  TextBuffer a, b;
  a.AppendString("first");
  b.AppendString("second");
  a.Swap(b);
  EXPECT_STREQ(a.CStr(), "second");
  EXPECT_STREQ(b.CStr(), "first");
  Arr x{1, 2};
  Arr y{3};
  x.Swap(y);
  EXPECT_EQ(Items(x), (IntItems{3}));
  EXPECT_EQ(Items(y), (IntItems{1, 2}));
}

namespace {

// The id is the position in the input, so a sorted array can be checked as a list of ids. The name
// may be null.
struct Named {
  const char16_t* name;
  int id;
};

const char16_t* NameOf(const void* item, void* context) {
  if (context) ++*static_cast<int*>(context);
  return static_cast<const Named*>(item)->name;
}

std::vector<int> Ids(const PtrArray& a) {
  std::vector<int> out;
  for (void* item : a) out.push_back(static_cast<Named*>(item)->id);
  return out;
}

}  // namespace

TEST(PtrArraySort, ByTextKeyUsesLocaleOrderStablyAndRestoresItems) {
  Named names[] = {{u"cherry", 0}, {u"Banana", 1}, {u"apple", 2}, {u"\x00E1pple", 3}, {u"banana", 4},
                   {u"cherry", 5}, {u"", 6},       {nullptr, 7},  {u"Cherry", 8},    {u"cherry", 9}};
  PtrArray a;
  for (Named& n : names) a.Add(&n);
  int calls = 0;
  // The counter shows that names are asked for once per item and not once per comparison.
  a.SortByTextKey(NameOf, &calls);
  EXPECT_EQ(calls, 10);  // one key per item
  // Reading the ids works only if the slots hold the original records again and not the sort keys.
  std::vector<int> ids = Ids(a);
  ASSERT_EQ(ids.size(), 10u);
  // Empty and missing texts share the empty text's key and keep their order;
  // letters sort alphabetically before case decides (byte order would put
  // the capitals first); equal texts keep their order.
  EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 2), (std::vector<int>{6, 7}));
  EXPECT_EQ(ids[2], 2);  // apple
  EXPECT_EQ(ids[3], 3);  // ápple: the accent decides only after the letters
  // The checks below chain together with those above to fix the whole order: 6, 7, 2, 3, 4, 1, 0,
  // 5, 9, 8.
  auto pos = [&](int id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
  EXPECT_LT(pos(4), pos(1));  // lower case first on a tie of letters
  EXPECT_LT(pos(1), pos(0));
  EXPECT_LT(pos(0), pos(5));
  EXPECT_LT(pos(5), pos(9));
  EXPECT_LT(pos(9), pos(8));

  PtrArray one;
  one.Add(&names[0]);
  one.SortByTextKey(NameOf, nullptr);
  EXPECT_EQ(Ids(one), (std::vector<int>{0}));
}

TEST(PtrArrayFilter, ByFoldedPrefix) {
  // The items are the texts themselves. Case and accents are folded before comparing, so "em"
  // matches items 0, 1, 3 and 5, while null, "bob" and the too short "e" do not match.
  const char16_t* texts[] = {u"\x00C9mile", u"emma", nullptr, u"Em", u"bob", u"EMILY", u"e"};
  PtrArray a;
  for (const char16_t* t : texts) a.Add(const_cast<char16_t*>(t));
  PtrArray out;
  out.Add(P(1));  // replaced, not added to
  a.FilterByPrefix(u"em", out);
  EXPECT_EQ(out.GetCount(), 4);
  EXPECT_EQ(out.GetAt(0), texts[0]);
  EXPECT_EQ(out.GetAt(3), texts[5]);
  a.FilterByPrefix(u"emi", out);
  EXPECT_EQ(out.GetCount(), 2);
  // Folded texts are in lower case, so a prefix in capitals matches none of them; callers have to
  // fold it first.
  a.FilterByPrefix(u"EM", out);  // the prefix itself is not folded
  EXPECT_EQ(out.GetCount(), 0);
  // An empty or null prefix lets everything through, including the null item that no real prefix
  // matches.
  a.FilterByPrefix(u"", out);
  EXPECT_TRUE(out.IsEqual(a));
  a.FilterByPrefix(nullptr, out);
  EXPECT_TRUE(out.IsEqual(a));
  // The output is also the input here, so emptying it before the items have been read would lose
  // them.
  a.FilterByPrefix(u"emm", a);  // into itself
  EXPECT_EQ(a.GetCount(), 1);
  EXPECT_EQ(a.GetAt(0), texts[1]);
}
