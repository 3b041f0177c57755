/*
 * Searches, edits, reorders and compares trees of XML nodes, in which children and attributes are
 * both singly linked lists of the same node type with a parent pointer. Lookups by name go through
 * one folding table, and the value getters are thin layers over FindPath, FindChild and
 * FindAttribute that differ in how they report missing or empty text. Edits relink nodes and free
 * nothing. The modified flag is set on a node and its ancestors, which lets ClearModified and
 * CountChanges pass over unflagged branches. Copies are handed to the XmlDocument that the node
 * belongs to.
 */
#include "foundation/xml/XmlNode.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/text/Numbers.h"
#include "foundation/text/StringUtils.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/xml/XmlDocument.h"

// A digit can't begin an XML name, so no well-formed element has this name.
const char kXmlCommentName[2] = "0";

namespace {

// Maps each byte to the byte it is compared as: 'E', 0xC9 and 0xE9 all become 'e'. The folding is
// done byte by byte, whatever the encoding of the text.
constexpr struct NameFoldTable {
  uint8_t fold[256] = {};
  constexpr NameFoldTable() {
    // Starting from identity keeps 0 as the one byte that folds to 0; XmlNamesEqual relies on this
    // to see the end of both texts.
    for (int c = 0; c < 256; ++c) fold[c] = static_cast<uint8_t>(c);
    for (int c = 'A'; c <= 'Z'; ++c) fold[c] = static_cast<uint8_t>(c + 32);
    fold[static_cast<int>('`')] = '\'';
    Range(0xC0, 0xC5, 'a');
    Range(0xE0, 0xE5, 'a');
    fold[0xC7] = fold[0xE7] = 'c';
    Range(0xC8, 0xCB, 'e');
    Range(0xE8, 0xEB, 'e');
    Range(0xCC, 0xCF, 'i');
    Range(0xEC, 0xEF, 'i');
    fold[0xD1] = fold[0xF1] = 'n';
    Range(0xD2, 0xD6, 'o');
    Range(0xF2, 0xF6, 'o');
    fold[0xD8] = fold[0xF0] = fold[0xF8] = 'o';
    Range(0xD9, 0xDC, 'u');
    Range(0xF9, 0xFC, 'u');
    fold[0xDD] = fold[0xFD] = fold[0xFF] = fold[0x9F] = fold[0xA5] = 'y';
    fold[0x8A] = fold[0x9A] = fold[0xA7] = 's';
    fold[0x91] = fold[0x92] = fold[0xB4] = '\'';
    fold[0x93] = fold[0x94] = '"';
    fold[0x96] = fold[0x97] = fold[0xAC] = fold[0xAD] = fold[0xAF] = '-';
    fold[0xDE] = fold[0xFE] = 'p';
    fold[0xDF] = 'b';
    fold[0xD0] = 'd';
  }
  constexpr void Range(int first, int last, char to) {
    for (int c = first; c <= last; ++c) fold[c] = static_cast<uint8_t>(to);
  }
} kFold;

// The name equals the `length` bytes of segment after folding.
bool NameEqualsSegment(const char* name, const char* segment, size_t length) {
  // A null name counts as empty, as it does in XmlNamesEqual.
  if (!name) return length == 0;
  for (size_t i = 0; i < length; ++i) {
    const auto a = static_cast<unsigned char>(name[i]);
    // The test for 0 comes first so that a name shorter than the segment is not read past its end.
    if (a == 0 || kFold.fold[a] != kFold.fold[static_cast<unsigned char>(segment[i])]) return false;
  }
  return name[length] == 0;
}

bool IsEmptyText(const char* text) { return !text || !*text; }

// Unlinks node from the list that starts at head; true when it was there.
bool UnlinkFromList(XmlNode*& head, XmlNode* node) noexcept {
  // Walking the links instead of the nodes lets the head be removed like any other node. The
  // removed node keeps its own next pointer, which the callers then overwrite.
  for (XmlNode** link = &head; *link; link = &(*link)->next) {
    if (*link == node) {
      *link = node->next;
      return true;
    }
  }
  return false;
}

bool UnlinkFromParent(XmlNode* node) noexcept {
  XmlNode* parent = node->parent;
  if (!parent) return false;
  // The node may be a child or an attribute, and nothing in it is consulted to tell which, so both
  // lists are tried.
  if (!UnlinkFromList(parent->firstChild, node) && !UnlinkFromList(parent->firstAttribute, node)) return false;
  node->parent = nullptr;
  node->next = nullptr;
  return true;
}

XmlNode* ReverseList(XmlNode* list) noexcept {
  XmlNode* reversed = nullptr;
  while (list) {
    XmlNode* next = list->next;
    list->next = reversed;
    reversed = list;
    list = next;
  }
  return reversed;
}

// The elements of a subtree, each once, in no particular order; the walks
// that need no order use it instead of recursion.
template <class F>
void ForEachElement(XmlNode* top, F&& visit) {
  // An explicit stack keeps deep trees from using up the call stack. Children are read only after
  // the visit, so a visitor may relink the child list of the node it is given.
  std::vector<XmlNode*> pending{top};
  while (!pending.empty()) {
    XmlNode* node = pending.back();
    pending.pop_back();
    visit(node);
    for (XmlNode* child = node->firstChild; child; child = child->next) pending.push_back(child);
  }
}

std::string SortKey(const XmlNode* node) {
  const char* key = node->GetAttributeNonEmpty("ID");
  if (!key) key = node->name ? node->name : "";
  // Keys that begin with a capital "ID" all become "0", which sorts before any letter. This puts
  // an attribute named ID ahead of those named with letters. The test runs before lowering, so
  // "id" is not caught by it.
  if (key[0] == 'I' && key[1] == 'D') key = "0";
  std::string lowered(key);
  for (char& c : lowered) c = static_cast<char>(ToLowerAsciiChar(static_cast<unsigned char>(c)));
  return lowered;
}

// Sorts by keys computed once per node, then relinks the nodes in that order and returns the new
// head. The items vector is only scratch space, passed in so that its memory is reused from list
// to list.
XmlNode* SortList(XmlNode* list, std::vector<std::pair<std::string, XmlNode*>>& items) {
  if (!list || !list->next) return list;
  items.clear();
  for (XmlNode* n = list; n; n = n->next) items.emplace_back(SortKey(n), n);
  // Stability matters because keys can tie: "IDOK" and "IDCANCEL" both become "0" and stay in
  // their present order.
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i + 1 < items.size(); ++i) items[i].second->next = items[i + 1].second;
  // The node now last may still point at one that moved ahead of it, which would make the list a
  // ring.
  items.back().second->next = nullptr;
  return items.front().second;
}

}  // namespace

const uint8_t kXmlNameFold[256] = {
#define ZQ_FOLD_ROW(r)                                                                                  \
  kFold.fold[r + 0], kFold.fold[r + 1], kFold.fold[r + 2], kFold.fold[r + 3], kFold.fold[r + 4],        \
      kFold.fold[r + 5], kFold.fold[r + 6], kFold.fold[r + 7], kFold.fold[r + 8], kFold.fold[r + 9],    \
      kFold.fold[r + 10], kFold.fold[r + 11], kFold.fold[r + 12], kFold.fold[r + 13], kFold.fold[r + 14], \
      kFold.fold[r + 15]
    ZQ_FOLD_ROW(0x00), ZQ_FOLD_ROW(0x10), ZQ_FOLD_ROW(0x20), ZQ_FOLD_ROW(0x30),
    ZQ_FOLD_ROW(0x40), ZQ_FOLD_ROW(0x50), ZQ_FOLD_ROW(0x60), ZQ_FOLD_ROW(0x70),
    ZQ_FOLD_ROW(0x80), ZQ_FOLD_ROW(0x90), ZQ_FOLD_ROW(0xA0), ZQ_FOLD_ROW(0xB0),
    ZQ_FOLD_ROW(0xC0), ZQ_FOLD_ROW(0xD0), ZQ_FOLD_ROW(0xE0), ZQ_FOLD_ROW(0xF0),
#undef ZQ_FOLD_ROW
};

bool XmlNamesEqual(const char* a, const char* b) {
  if (!a) a = "";
  if (!b) b = "";
  for (;; ++a, ++b) {
    const uint8_t fa = kFold.fold[static_cast<unsigned char>(*a)];
    if (fa != kFold.fold[static_cast<unsigned char>(*b)]) return false;
    // Both bytes are 0 here, since they folded alike and only 0 folds to 0.
    if (fa == 0) return true;
  }
}

// ---------------------------------------------------------------- state

bool XmlNode::NameIs(const char* other) const noexcept { return XmlNamesEqual(name, other); }

XmlNode* XmlNode::GetTop() const noexcept {
  const XmlNode* node = this;
  while (node->parent) node = node->parent;
  return const_cast<XmlNode*>(node);
}

int32_t XmlNode::CountChildren() const noexcept {
  int32_t n = 0;
  for (const XmlNode* c = firstChild; c; c = c->next) ++n;
  return n;
}

int32_t XmlNode::CountAttributes() const noexcept {
  int32_t n = 0;
  for (const XmlNode* a = firstAttribute; a; a = a->next) ++n;
  return n;
}

// ---------------------------------------------------------------- queries

XmlNode* XmlNode::FindPath(const char* path) const noexcept {
  // Each segment but the last must name a child, and the first match is taken without going back:
  // if the first "a" has no "b", a second "a" is not tried for "a.b.c". The last segment may name
  // a child or, failing that, an attribute. When "Zoom" is not a child, "Zoom.Level" can still
  // find an attribute with that whole name.
  if (!path) return nullptr;
  const XmlNode* node = this;
  const char* segment = path;
  for (;;) {
    const char* dot = std::strchr(segment, '.');
    const size_t length = dot ? static_cast<size_t>(dot - segment) : std::strlen(segment);
    XmlNode* child = node->firstChild;
    while (child && !NameEqualsSegment(child->name, segment, length)) child = child->next;
    if (!dot) {
      if (child) return child;
      for (XmlNode* a = node->firstAttribute; a; a = a->next)
        if (NameEqualsSegment(a->name, segment, length)) return a;
      return nullptr;
    }
    if (!child) {
      // A dotted attribute name of the node the search began on.
      return FindAttribute(segment);
    }
    node = child;
    segment = dot + 1;
  }
}

XmlNode* XmlNode::FindChild(const char* childName) const noexcept {
  for (XmlNode* c = firstChild; c; c = c->next)
    if (c->NameIs(childName)) return c;
  return nullptr;
}

XmlNode* XmlNode::FindChildExact(const char* childName) const noexcept {
  // Uses EqualTextA on the raw names and so bypasses the folding that FindChild applies.
  for (XmlNode* c = firstChild; c; c = c->next)
    if (EqualTextA(c->name, childName)) return c;
  return nullptr;
}

XmlNode* XmlNode::FindAttribute(const char* attributeName) const noexcept {
  for (XmlNode* a = firstAttribute; a; a = a->next)
    if (a->NameIs(attributeName)) return a;
  return nullptr;
}

XmlNode* XmlNode::FindNextSameName() const noexcept {
  // Starts after this node, so repeated calls step through the same-named siblings that follow.
  for (XmlNode* n = next; n; n = n->next)
    if (n->NameIs(name)) return n;
  return nullptr;
}

XmlNode* XmlNode::FindSiblingById(const char* id) const noexcept {
  // This node itself is tested first; siblings before it are not looked at.
  for (const XmlNode* n = this; n; n = n->next)
    if (n->HasId(id)) return const_cast<XmlNode*>(n);
  return nullptr;
}

bool XmlNode::HasId(const char* id) const noexcept {
  const XmlNode* attribute = FindAttribute("ID");
  // An element without an ID attribute matches no id. The attribute's name is folded, so "id"
  // serves as well.
  return attribute && EqualNoCaseA(attribute->value, id);
}

const char* XmlNode::GetAttribute(const char* attributeName) const noexcept {
  const XmlNode* a = FindAttribute(attributeName);
  return a ? a->value : nullptr;
}

const char* XmlNode::GetAttributeNonEmpty(const char* attributeName) const noexcept {
  const char* v = GetAttribute(attributeName);
  return IsEmptyText(v) ? nullptr : v;
}

bool XmlNode::GetAttributeInto(const char* attributeName, const char** out) const noexcept {
  const XmlNode* a = FindAttribute(attributeName);
  if (!a) return false;
  // An empty value leaves *out as it was, so a default stored there beforehand survives although
  // the result is true.
  if (out && !IsEmptyText(a->value)) *out = a->value;
  return true;
}

const char* XmlNode::GetChildValue(const char* childName) const noexcept {
  const XmlNode* c = FindChild(childName);
  return c ? c->value : nullptr;
}

const char* XmlNode::GetPathValue(const char* path) const noexcept {
  const XmlNode* n = FindPath(path);
  return n ? n->value : nullptr;
}

const char* XmlNode::GetPathValueNonEmpty(const char* path) const noexcept {
  const char* v = GetPathValue(path);
  return IsEmptyText(v) ? nullptr : v;
}

const char* XmlNode::GetPathValueOrEmpty(const char* path) const noexcept {
  const char* v = GetPathValue(path);
  // Null becomes kEmptyText, so callers can use the result without a null check.
  return v ? v : kEmptyText;
}

const char* XmlNode::GetPathValueOr(const char* path, const char* defaultValue) const noexcept {
  const char* v = GetPathValue(path);
  return IsEmptyText(v) ? defaultValue : v;
}

int32_t XmlNode::GetPathInteger(const char* path) const noexcept {
  const char* v = GetPathValue(path);
  if (IsEmptyText(v)) return 0;
  NumberParse record;
  // Missing or empty text gives 0 but unparsable text gives -1, so a stored "-1" looks the same as
  // bad text. GetPathIntegerOr returns its default in both cases.
  if (!ParseNumber(record, v, kParseAllowHexPrefix)) return -1;
  return record.value;
}

int32_t XmlNode::GetPathIntegerOr(const char* path, int32_t defaultValue) const noexcept {
  const char* v = GetPathValue(path);
  if (IsEmptyText(v)) return defaultValue;
  NumberParse record;
  if (!ParseNumber(record, v, kParseAllowHexPrefix)) return defaultValue;
  return record.value;
}

bool XmlNode::ChildValueIs(const char* childName, const char* text) const noexcept {
  const XmlNode* c = FindChild(childName);
  // Only the first child of that name is tested, and its value must match byte for byte: for
  // ChildIsTrue, "True" is not true.
  return c && c->value && text && std::strcmp(c->value, text) == 0;
}

bool XmlNode::ChildIsTrue(const char* childName) const noexcept { return ChildValueIs(childName, "true"); }

XmlNode* XmlNode::FindSingleRoot(const char* rootName) const noexcept {
  const XmlNode* n = this;
  while (n && n->IsComment()) n = n->next;
  // Comments are skipped only in front of the root; any node after it, even a comment, makes the
  // result null.
  if (!n || !n->NameIs(rootName) || n->next) return nullptr;
  return const_cast<XmlNode*>(n);
}

// ---------------------------------------------------------------- changes

void XmlNode::MarkModified() noexcept {
  // The whole chain of ancestors must carry the flag, because ClearModified and CountChanges go
  // down only into flagged children.
  for (XmlNode* n = this; n; n = n->parent) n->flags |= kXmlModified;
}

void XmlNode::ClearModified() noexcept {
  std::vector<XmlNode*> pending{this};
  while (!pending.empty()) {
    XmlNode* node = pending.back();
    pending.pop_back();
    node->flags &= ~kXmlModified;
    for (XmlNode* a = node->firstAttribute; a; a = a->next) a->flags &= ~kXmlModified;
    // An unflagged child is skipped with its whole subtree, which relies on MarkModified having
    // flagged every ancestor of a change.
    for (XmlNode* c = node->firstChild; c; c = c->next)
      if (c->flags & kXmlModified) pending.push_back(c);
  }
}

bool XmlNode::Remove() noexcept {
  // Saved first because unlinking clears the parent. The loop then removes each ancestor left with
  // no value, no children and no attribute other than a lone "zqID". If Left was all that Window
  // held, removing Left removes Window too. The top node has no parent and stays.
  XmlNode* up = parent;
  if (!UnlinkFromParent(this)) return false;
  // Ancestors that held nothing but this node go with it.
  while (up && up->parent && IsEmptyText(up->value) && !up->firstChild &&
         (!up->firstAttribute || (!up->firstAttribute->next && EqualTextA(up->firstAttribute->name, "zqID")))) {
    XmlNode* above = up->parent;
    UnlinkFromParent(up);
    up = above;
  }
  return true;
}

// Takes out just this node; unlike Remove, it leaves emptied ancestors in place.
bool XmlNode::Unlink() noexcept { return UnlinkFromParent(this); }

bool XmlNode::RemovePath(const char* path) noexcept {
  XmlNode* n = FindPath(path);
  // FindPath can also return an attribute, which is removed in the same way, emptied ancestors
  // included.
  return n && n->Remove();
}

void XmlNode::MoveIdAttributesFirst() noexcept {
  ForEachElement(this, [](XmlNode* node) {
    XmlNode* id = node->FindAttribute("ID");
    if (!id) return;
    // Flagged even when it already stands first; CountChanges compares only attributes that carry
    // the flag.
    id->flags |= kXmlModified;
    if (node->firstAttribute != id) {
      UnlinkFromList(node->firstAttribute, id);
      id->next = node->firstAttribute;
      node->firstAttribute = id;
    }
  });
}

void XmlNode::RestoreDocumentOrder() noexcept {
  // A list built by putting each new node in front reads c, b, a; one reversal gives a, b, c. Call
  // it once only, since a second call turns the lists back.
  ForEachElement(this, [](XmlNode* node) {
    node->firstAttribute = ReverseList(node->firstAttribute);
    node->firstChild = ReverseList(node->firstChild);
  });
}

void XmlNode::RestoreChildOrder() noexcept {
  // Attribute lists keep their present order here.
  ForEachElement(this, [](XmlNode* node) { node->firstChild = ReverseList(node->firstChild); });
}

void XmlNode::AdoptAttributes(XmlNode* list) noexcept {
  // The list ends up reversed in front of the existing attributes: a, b adopted into x gives b, a,
  // x. AppendAttributes would give x, a, b.
  XmlNode* reversed = ReverseList(list);
  if (!reversed) return;
  XmlNode* last = reversed;
  for (XmlNode* a = reversed; a; a = a->next) {
    a->parent = this;
    last = a;
  }
  last->next = firstAttribute;
  firstAttribute = reversed;
}

void XmlNode::AppendAttributes(XmlNode* list) noexcept {
  XmlNode** link = &firstAttribute;
  while (*link) link = &(*link)->next;
  *link = list;
  for (XmlNode* a = list; a; a = a->next) a->parent = this;
}

void XmlNode::ReverseAttributes() noexcept { firstAttribute = ReverseList(firstAttribute); }

void XmlNode::UnwrapUnnamed() noexcept {
  // A node that has a name or has no children is left as it is. Otherwise it takes over the name
  // and children of its first child, while its own attributes and value stay.
  if (HasName() || !firstChild) return;
  XmlNode* first = firstChild;
  name = first->name;
  firstChild = first->firstChild;
  // The children still point at the node they came from, and GetTop and Unlink go by the parent
  // pointer.
  for (XmlNode* c = firstChild; c; c = c->next) c->parent = this;
}

void XmlNode::Sort() {
  std::vector<std::pair<std::string, XmlNode*>> items;
  // Attributes and children are sorted at every level, all through the same scratch vector.
  ForEachElement(this, [&items](XmlNode* node) {
    node->firstAttribute = SortList(node->firstAttribute, items);
    node->firstChild = SortList(node->firstChild, items);
  });
}

int32_t XmlNode::CountChanges(const XmlNode* other, const char* idName) const {
  // Walks pairs of a node and its counterpart in the other tree, and adds one for each differing
  // value or flagged attribute. Only nodes of this tree are visited, so something present only in
  // the other tree is not counted. The starting node is compared whether flagged or not.
  int32_t total = 0;
  std::vector<std::pair<const XmlNode*, const XmlNode*>> pending{{this, other}};
  while (!pending.empty()) {
    const auto [node, counterpart] = pending.back();
    pending.pop_back();
    // An element with no counterpart adds nothing for its own value; its flagged attributes are
    // compared with null instead.
    if (counterpart && !EqualTextA(node->value, counterpart->value)) ++total;
    for (const XmlNode* a = node->firstAttribute; a; a = a->next) {
      if (!(a->flags & kXmlModified) || EqualNoCaseA(a->name, idName)) continue;
      const char* old = counterpart ? counterpart->GetAttribute(a->name) : nullptr;
      if (!EqualTextA(a->value, old)) ++total;
    }
    for (const XmlNode* c = node->firstChild; c; c = c->next) {
      if (!(c->flags & kXmlModified)) continue;
      const XmlNode* match = nullptr;
      if (counterpart) {
        const char* id = idName ? c->GetAttributeNonEmpty(idName) : nullptr;
        // A child with an id is matched by that id alone, whatever the element names, and with no
        // fallback to the name. A child without one is paired with the first child of the same
        // name, so several such siblings share one counterpart.
        if (id) {
          for (const XmlNode* o = counterpart->firstChild; o && !match; o = o->next)
            if (EqualNoCaseA(o->GetAttribute(idName), id)) match = o;
        } else {
          match = counterpart->FindChild(c->name);
        }
      }
      // Pushed even without a match, so that the flagged attributes inside a new subtree are still
      // counted.
      pending.emplace_back(c, match);
    }
  }
  return total;
}

// ---------------------------------------------------------------- copies

bool XmlNode::CopyFrom(const XmlNode* source) {
  // The document does the copying, so a node that belongs to none can't receive a copy; that case
  // and a null source give false with nothing changed. ReplaceWithCopy and AppendCopy keep the
  // same rule.
  XmlDocument* document = XmlDocument::FromNode(this);
  if (!document || !source) return false;
  document->CopyTree(this, source);
  return true;
}

bool XmlNode::ReplaceWithCopy(const XmlNode* source) {
  XmlDocument* document = XmlDocument::FromNode(this);
  if (!document || !source) return false;
  document->ReplaceWithCopy(this, source);
  return true;
}

bool XmlNode::AppendCopy(const XmlNode* source) {
  XmlDocument* document = XmlDocument::FromNode(this);
  if (!document || !source) return false;
  document->AppendCopy(this, source);
  return true;
}
