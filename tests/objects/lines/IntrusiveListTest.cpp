// Intrusive lists (order, removal from any place, the empty list) and the
// wide-text scrambler (an involution that never shortens a text).

#include "objects/lines/IntrusiveList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/lines/WideScramble.h"

namespace {

// The node must stay the first member: Values casts a node pointer straight to an Item, which
// holds only at offset 0.
struct Item {
  DListNode node;
  int value = 0;
};

// This follows the next pointers only, so the tests check head.last and the cleared links
// separately.
std::vector<int> Values(const DListHead& head) {
  std::vector<int> out;
  for (const DListNode* n = head.first; n; n = n->next) out.push_back(reinterpret_cast<const Item*>(n)->value);
  return out;
}

TEST(IntrusiveList, OrderRemovalAndEmptyLists) {
  DListHead head;
  EXPECT_EQ(DListPopFront(head), nullptr);
  Item a{{}, 1}, b{{}, 2}, c{{}, 3}, d{{}, 4};
  DListPushBack(head, &b.node);
  DListPushFront(head, &a.node);
  DListPushBack(head, &d.node);
  DListInsertBefore(head, &d.node, &c.node);
  EXPECT_EQ(Values(head), (std::vector<int>{1, 2, 3, 4}));
  // Removal clears both links of the node, and the same node is inserted again further down.
  DListRemove(head, &c.node);
  EXPECT_EQ(c.node.next, nullptr);
  EXPECT_EQ(c.node.previous, nullptr);
  DListRemove(head, &d.node);  // the last
  EXPECT_EQ(head.last, &b.node);
  // Inserting after the last node must move head.last too.
  DListInsertAfter(head, &b.node, &c.node);
  EXPECT_EQ(head.last, &c.node);
  EXPECT_EQ(DListPopFront(head), &a.node);
  EXPECT_EQ(Values(head), (std::vector<int>{2, 3}));
  DListPopFront(head);
  DListPopFront(head);
  EXPECT_TRUE(head.IsEmpty());
  EXPECT_EQ(head.last, nullptr);
}

TEST(WideScramble, TwiceGivesTheTextBackAndNothingIsCut) {
  std::u16string text = u"Secret \u20AC";
  text.push_back(kWideScrambleKey);  // would become a terminator
  text += u"tail";
  const std::u16string original = text;
  ScrambleWide(text.data());
  EXPECT_NE(text, original);
  // The size is counted anew from c_str() up to the first zero, because text.size() would not
  // notice a terminator written into the middle.
  EXPECT_EQ(std::u16string(text.c_str()).size(), original.size());
  ScrambleWide(text.data());
  EXPECT_EQ(text, original);
  std::u16string empty;
  ScrambleWide(empty.data());
  EXPECT_TRUE(empty.empty());
  ScrambleWide(nullptr);
}

}  // namespace
