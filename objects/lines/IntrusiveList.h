#pragma once
// Intrusive doubly linked lists: a node is embedded in the object it links
// (the image cache's entries, the picture jobs, pool blocks, open dialogs),
// so linking and unlinking never allocate. A head holds the first and last
// node; an unlinked node has both links null. Nothing here locks: the
// owner of a list guards it.

struct DListNode {
  DListNode* next = nullptr;
  DListNode* previous = nullptr;
};

struct DListHead {
  DListNode* first = nullptr;
  DListNode* last = nullptr;
  bool IsEmpty() const noexcept { return first == nullptr; }
};

// Links `added` after `node` (at the front when node is null).
inline void DListInsertAfter(DListHead& head, DListNode* node, DListNode* added) noexcept {
  added->previous = node;
  added->next = node ? node->next : head.first;
  if (added->next) added->next->previous = added;
  else head.last = added;
  if (node) node->next = added;
  else head.first = added;
}

inline void DListInsertBefore(DListHead& head, DListNode* node, DListNode* added) noexcept {
  DListInsertAfter(head, node ? node->previous : head.last, added);
}

inline void DListPushFront(DListHead& head, DListNode* added) noexcept { DListInsertAfter(head, nullptr, added); }
inline void DListPushBack(DListHead& head, DListNode* added) noexcept { DListInsertAfter(head, head.last, added); }

// Unlinks the node and clears its links.
inline void DListRemove(DListHead& head, DListNode* node) noexcept {
  if (node->previous) node->previous->next = node->next;
  else if (head.first == node) head.first = node->next;
  if (node->next) node->next->previous = node->previous;
  else if (head.last == node) head.last = node->previous;
  node->next = node->previous = nullptr;
}

// The first node, unlinked; null for an empty list.
inline DListNode* DListPopFront(DListHead& head) noexcept {
  DListNode* node = head.first;
  if (node) DListRemove(head, node);
  return node;
}
