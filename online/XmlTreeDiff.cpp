/*
 * Compares two XML trees into a delta tree, and merges such a delta into a document. Compute
 * stores identities in the user words, then works through a stack of frames: Plan pairs the
 * children of two elements, Mark writes what differs, and EnsureChain adds the path above a change
 * when one is found. Merging starts with a check of the whole delta against the whole target, then
 * handles child lists from a stack, so that neither direction recurses with the depth of the tree.
 * ApplyText puts parsing in front and applies several deltas in a row through a scratch copy.
 */
#include "online/XmlTreeDiff.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "foundation/services/ErrorInfo.h"
#include "foundation/text/TextBuffer.h"
#include "online/XmlIdentity.h"
#include "platform/Errors.h"

namespace {

bool NoText(const char* text) noexcept { return !text || !*text; }

// Texts compare exactly; a missing text equals an empty one.
bool SameDeltaText(const char* a, const char* b) noexcept {
  // When either text is empty the answer is settled here, so strcmp below never receives a null.
  if (NoText(a) || NoText(b)) return NoText(a) == NoText(b);
  return std::strcmp(a, b) == 0;
}

// Unlike texts, a missing identity equals only another missing one.
bool SameId(const char* a, const char* b) noexcept {
  if (!a || !b) return a == b;
  return std::strcmp(a, b) == 0;
}

// The mark has to be exactly one letter: 'N' stands for a removed element, 'T' for an element
// whose text became empty.
bool DeletedMarkIs(const char* mark, char letter) noexcept { return mark && mark[0] == letter && mark[1] == 0; }

std::string QuotedName(const char* text) { return std::string("'") + (text ? text : "") + "'"; }

// The "Name" attribute that tells siblings without identity apart; null
// when absent or empty (an empty attribute in a delta means removed).
const char* SiblingKeyValue(const XmlNode* element, bool exact) noexcept {
  for (const XmlNode* a = element->firstAttribute; a; a = a->next) {
    const bool same = exact ? std::strcmp(a->name, kSiblingKeyAttribute) == 0 : XmlNamesEqual(a->name, kSiblingKeyAttribute);
    // The first attribute of that name decides, even when it is empty; a later one is not looked
    // at.
    if (same) return NoText(a->value) ? nullptr : a->value;
  }
  return nullptr;
}

}  // namespace

// Siblings without identity group by name and "Name" attribute; within a
// group they pair by their place. The diff compares names exactly, the
// merge without regard to case, as each has always done.
std::string XmlSiblingKey(const XmlNode* element, bool exact) {
  // The key is the name, the byte 1F and, when there is a "Name" value, the byte 1E and that
  // value. XML 1.0 allows neither byte in a document, so a name and a value cannot run together
  // into another element's key. An element Tag with Name="a" gives Tag, 1F, 1E, a; without the
  // attribute it gives Tag, 1F.
  std::string key;
  if (exact) {
    key = element->name ? element->name : "";
  } else {
    // Only the ASCII letters are folded; bytes of other UTF-8 characters stay as they are.
    for (const char* c = element->name ? element->name : ""; *c; ++c)
      key += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c + 32 : *c);
  }
  key += '\x1f';
  if (const char* value = SiblingKeyValue(element, exact)) key.append(1, '\x1e').append(value);
  return key;
}

// A missing, empty or malformed index reads as 0, the first place. This matches the writing side,
// which leaves the index out when it is 0.
size_t XmlDeltaOrdinal(const XmlNode* delta) noexcept {
  const char* text = delta->GetAttribute(kZqIndexAttribute);
  if (!text || !*text) return 0;
  size_t n = 0;
  for (; *text; ++text) {
    // The bound is tested before the multiplication: n is at most 2^40 there, so the product stays
    // near 1.1e13. A longer number counts as malformed.
    if (*text < '0' || *text > '9' || n > (size_t{1} << 40)) return 0;
    n = n * 10 + static_cast<size_t>(*text - '0');
  }
  return n;
}

// These attributes steer the merge and are not content. MergeElement passes over them, and
// AppendCopy drops them all except zqID.
bool IsXmlDeltaMark(const char* name) noexcept {
  return std::strcmp(name, kZqIdAttribute) == 0 || std::strcmp(name, kZqDeletedAttribute) == 0 ||
         std::strcmp(name, kZqIndexAttribute) == 0 || std::strcmp(name, kZqAfterAttribute) == 0;
}

namespace {

// Returns the code it was given, so that a caller can refuse and return in one statement.
uint32_t RefuseDelta(ErrorInfo& errors, uint32_t code, const std::string& why) {
  errors.SetCode(code);
  errors.SetMessageUtf8(why.c_str());
  return code;
}

}  // namespace

// ------------------------------------------------------------------ compute

struct XmlTreeDiff::Action {
  // A compare carries both nodes, an add only newNode and a remove only oldNode; the other pointer
  // is null.
  enum Type : uint8_t { kCompare, kAdd, kRemove } type;
  const XmlNode* oldNode;
  const XmlNode* newNode;
  int32_t ordinal = 0;            // among namesakes without identity
  const char* after = nullptr;    // an identified element's new predecessor
};

// One element of the new tree on the path being compared, the output
// element written for it (null until a change below needs it), and what is
// left to do among its children.
struct XmlTreeDiff::Frame {
  // Null in the bottom frame, which stands above the root and holds nothing but the action for the
  // pair of roots.
  const XmlNode* element = nullptr;
  int32_t ordinal = 0;
  XmlNode* out = nullptr;
  XmlNode* lastChild = nullptr;
  std::vector<Action> actions;
  // Index of the next action to run; the frame is finished when it reaches the size of the list.
  size_t next = 0;
};

XmlTreeDiff::XmlTreeDiff() = default;
XmlTreeDiff::~XmlTreeDiff() = default;

// Copies into the output's arena, so that the delta does not depend on the compared trees staying
// alive.
const char* XmlTreeDiff::OwnText(const char* text) { return m_output.Arena().CopyStringOrEmpty(text); }

// An attribute is linked to its parent here; an element is only created, and AppendChild has to
// link it.
XmlNode* XmlTreeDiff::NewOutputNode(XmlNode* parent, const char* name, const char* value, bool attribute) {
  XmlNode* node = m_output.Arena().AllocStruct<XmlNode>();
  node->name = OwnText(name);
  node->value = value ? OwnText(value) : nullptr;
  node->parent = parent;
  if (attribute && parent) {
    // Goes to the end of the list, so attributes stand in the order they were written.
    XmlNode** tail = &parent->firstAttribute;
    while (*tail) tail = &(*tail)->next;
    *tail = node;
  }
  return node;
}

// The frame's output element must exist already, so EnsureChain has to run first. Keeping
// lastChild saves a walk over the siblings for each child added.
void XmlTreeDiff::AppendChild(size_t frame, XmlNode* child) {
  Frame& owner = m_frames[frame];
  child->parent = owner.out;
  if (owner.lastChild) owner.lastChild->next = child;
  else owner.out->firstChild = child;
  owner.lastChild = child;
}

// Writes the output elements of the path that are not written yet: each with
// its name and, when it has one, its zqID.
XmlNode* XmlTreeDiff::EnsureChain() {
  // Starts at 1 because frame 0 stands for no element. Going from the root down guarantees that
  // the parent's output exists when a child is appended. With a change three levels down, the
  // root, the parent and the element are written; siblings without changes leave no trace.
  for (size_t i = 1; i < m_frames.size(); ++i) {
    Frame& frame = m_frames[i];
    if (frame.out) continue;
    // The root pair uses the root node the output document already has instead of a new one.
    if (i == 1) {
      frame.out = m_output.Root();
      frame.out->name = OwnText(frame.element->name);
    } else {
      frame.out = NewOutputNode(nullptr, frame.element->name, nullptr, false);
      AppendChild(i - 1, frame.out);
    }
    // The identity or the key goes in at once, since the merge needs it to find the twin of this
    // element.
    if (const char* id = CachedZqId(frame.element)) NewOutputNode(frame.out, kZqIdAttribute, id, true);
    else AddKey(frame.out, frame.element, frame.ordinal);
  }
  return m_frames.back().out;
}

// Gives an element without identity what the merge pairs it by. One with a zqID needs neither the
// "Name" value nor an index.
void XmlTreeDiff::AddKey(XmlNode* out, const XmlNode* element, int32_t ordinal) {
  if (GetZqId(element)) return;
  if (const char* key = SiblingKeyValue(element, true)) {
    // The key attribute is not written twice on the same output element.
    if (!out->FindAttribute(kSiblingKeyAttribute)) NewOutputNode(out, kSiblingKeyAttribute, key, true);
  }
  // Place 0 is left out, because XmlDeltaOrdinal reads a missing index as 0. The third of three
  // namesakes gets index 2.
  if (ordinal > 0) NewOutputNode(out, kZqIndexAttribute, std::to_string(ordinal).c_str(), true);
}

// Records one change below the element on top of the frame stack. The node comes from the new
// tree, except for removals, where it comes from the old one. The chain is written first, since
// each case needs the output element.
void XmlTreeDiff::Mark(const XmlNode* node, int32_t kind, int32_t ordinal, const char* after) {
  ++m_changes;
  XmlNode* out = EnsureChain();
  switch (kind) {
    case kValueChanged:
      // An output element without text means that the text did not change, so a text that became
      // empty needs a mark of its own.
      if (NoText(node->value)) NewOutputNode(out, kZqDeletedAttribute, "T", true);
      else out->value = OwnText(node->value);
      break;
    case kAttributeChanged:
    case kAttributeAdded:
      // An empty value tells the merge to remove the attribute. That loses nothing, since the
      // comparison treats a missing text and an empty one alike.
      NewOutputNode(out, node->name, NoText(node->value) ? "" : node->value, true);
      break;
    case kAttributeRemoved:
      NewOutputNode(out, node->name, "", true);
      break;
    case kAdded: {
      // An added element is copied with its whole subtree, so its descendants need no actions. Its
      // "Name" attribute comes with the copy, which is why only the index is added below.
      XmlNode* copy = m_output.Arena().AllocStruct<XmlNode>();
      m_output.CopyTree(copy, node);
      AppendChild(m_frames.size() - 1, copy);
      if (ordinal > 0 && !GetZqId(node)) NewOutputNode(copy, kZqIndexAttribute, std::to_string(ordinal).c_str(), true);
      if (after) NewOutputNode(copy, kZqAfterAttribute, after, true);
      break;
    }
    case kRemoved: {
      // A removed element is written as a stub: its name, its identity or key, and the mark; its
      // content is left out.
      XmlNode* gone = NewOutputNode(nullptr, node->name, nullptr, false);
      if (const char* id = GetZqId(node)) NewOutputNode(gone, kZqIdAttribute, id, true);
      else AddKey(gone, node, ordinal);
      NewOutputNode(gone, kZqDeletedAttribute, "N", true);
      AppendChild(m_frames.size() - 1, gone);
      break;
    }
    default:
      // Takes back the count made on entry for a kind that records nothing.
      --m_changes;
      break;
  }
}

// Pairs attributes by exact name, in any order. An attribute that appears or disappears while
// empty is no change, as a missing text equals an empty one.
void XmlTreeDiff::DiffAttributes(const XmlNode* oldElement, const XmlNode* newElement) {
  std::vector<const XmlNode*> olds;
  for (const XmlNode* a = oldElement->firstAttribute; a; a = a->next) olds.push_back(a);
  std::vector<bool> used(olds.size(), false);
  for (const XmlNode* a = newElement->firstAttribute; a; a = a->next) {
    size_t found = olds.size();
    for (size_t i = 0; i < olds.size(); ++i) {
      // The used flags let an old attribute serve one new attribute only, so repeated names pair
      // one to one.
      if (!used[i] && std::strcmp(olds[i]->name, a->name) == 0) {
        found = i;
        break;
      }
    }
    if (found == olds.size()) {
      if (!NoText(a->value)) Mark(a, kAttributeAdded);
      continue;
    }
    used[found] = true;
    if (!SameDeltaText(olds[found]->value, a->value)) Mark(a, kAttributeChanged);
  }
  for (size_t i = 0; i < olds.size(); ++i) {
    if (!used[i] && !NoText(olds[i]->value)) Mark(olds[i], kAttributeRemoved);
  }
}

// Identified elements pair by zqID, the others by their key (name, "Name"
// attribute and place among the siblings of both). What finds no twin is
// added whole, old elements left over are removed. Identified elements
// keep their order: those outside the longest run that kept its order
// name their new predecessor, except new ones at the end of the list,
// which the merge appends there anyway.
void XmlTreeDiff::Plan(const XmlNode* oldFirst, const XmlNode* newFirst, std::vector<Action>& actions) {
  // The common case first: both lists alike, pair by pair.
  {
    const XmlNode* o = oldFirst;
    const XmlNode* n = newFirst;
    bool unidentified = false;
    for (; o && n; o = o->next, n = n->next) {
      // The first difference ends the quick pass. No action has been stored by then, so the
      // general pairing below starts from nothing.
      if (std::strcmp(o->name, n->name) != 0 || !SameId(CachedZqId(o), CachedZqId(n))) break;
      if (!CachedZqId(n)) {
        // Elements without identity must agree in their "Name" value too, otherwise pairing them
        // by position would join different keys.
        if (!SameDeltaText(SiblingKeyValue(o, true), SiblingKeyValue(n, true))) break;
        unidentified = true;
      }
    }
    // Both lists must have run out together; a longer list on either side needs the general
    // pairing.
    if (!o && !n) {
      // Places among namesakes matter only where a name repeats.
      if (unidentified) {
        // Sorting the names shows whether one repeats. Without a repeat every place is 0, and the
        // key strings need not be built.
        std::vector<const char*> names;
        for (n = newFirst; n; n = n->next)
          if (!CachedZqId(n)) names.push_back(n->name);
        std::sort(names.begin(), names.end(), [](const char* x, const char* y) { return std::strcmp(x, y) < 0; });
        unidentified = std::adjacent_find(names.begin(), names.end(), [](const char* x, const char* y) {
                         return std::strcmp(x, y) == 0;
                       }) != names.end();
      }
      std::unordered_map<std::string, int32_t> counts;
      for (o = oldFirst, n = newFirst; o; o = o->next, n = n->next) {
        // Counts from 0 within a key: the elements Tag, Tag, Item without "Name" get the places 0,
        // 1, 0.
        const int32_t ordinal = unidentified && !CachedZqId(n) ? counts[XmlSiblingKey(n, true)]++ : 0;
        actions.push_back({Action::kCompare, o, n, ordinal});
      }
      return;
    }
  }
  // The keys are views of the zqID texts in the old tree, which stays unchanged while the plan is
  // made.
  std::unordered_map<std::string_view, size_t> byId;
  std::unordered_map<std::string, std::vector<size_t>> byKey;
  std::vector<const XmlNode*> olds;
  for (const XmlNode* o = oldFirst; o; o = o->next) {
    if (const char* id = CachedZqId(o)) byId.emplace(id, olds.size());
    else byKey[XmlSiblingKey(o, true)].push_back(olds.size());
    olds.push_back(o);
  }
  std::vector<bool> used(olds.size(), false);
  std::unordered_map<std::string, size_t> newCounts;
  // Identified elements of the new list: their action and old place
  // (SIZE_MAX when new).
  std::vector<std::pair<size_t, size_t>> identified;
  for (const XmlNode* n = newFirst; n; n = n->next) {
    if (const char* id = CachedZqId(n)) {
      const auto found = byId.find(id);
      if (found != byId.end() && !used[found->second] && std::strcmp(olds[found->second]->name, n->name) == 0) {
        used[found->second] = true;
        identified.emplace_back(actions.size(), found->second);
        actions.push_back({Action::kCompare, olds[found->second], n});
      } else {
        identified.emplace_back(actions.size(), SIZE_MAX);
        actions.push_back({Action::kAdd, nullptr, n});
      }
      continue;
    }
    const std::string key = XmlSiblingKey(n, true);
    // The place among new siblings with this key selects the old element at the same place. With
    // three old Tags and two new ones, 0 pairs with 0 and 1 with 1; the old one at place 2 stays
    // unused and is removed.
    const size_t ordinal = newCounts[key]++;
    const auto group = byKey.find(key);
    if (group != byKey.end() && ordinal < group->second.size()) {
      used[group->second[ordinal]] = true;
      actions.push_back({Action::kCompare, olds[group->second[ordinal]], n, static_cast<int32_t>(ordinal)});
    } else {
      actions.push_back({Action::kAdd, nullptr, n, static_cast<int32_t>(ordinal)});
    }
  }
  // The longest run of kept identified elements whose old order stands.
  std::vector<size_t> tails, links(identified.size(), SIZE_MAX);
  // Finds the longest increasing run of old places: tails[k] is the entry that ends a run of k + 1
  // elements with the lowest old place so far, and links leads back to the entry before it. For
  // old A B C D and new D A B C the places are 3, 0, 1, 2; tails ends as A, B, C, so only D has
  // moved.
  for (size_t i = 0; i < identified.size(); ++i) {
    if (identified[i].second == SIZE_MAX) continue;
    // Old places are distinct, since an old element is used once, so the search finds one definite
    // position.
    const auto at = std::lower_bound(tails.begin(), tails.end(), identified[i].second,
                                     [&](size_t t, size_t place) { return identified[t].second < place; });
    if (at != tails.begin()) links[i] = *(at - 1);
    if (at == tails.end()) tails.push_back(i);
    else *at = i;
  }
  std::vector<bool> steady(identified.size(), false);
  // Follows the links back from the end of the longest run. Without any kept element tails is
  // empty and nothing is steady.
  for (size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = links[i]) steady[i] = true;
  // The last identified element that has an old twin. New ones behind it need no predecessor,
  // because the merge appends them in order.
  size_t lastKept = SIZE_MAX;
  for (size_t i = 0; i < identified.size(); ++i)
    if (identified[i].second != SIZE_MAX) lastKept = i;
  for (size_t i = 0; i < identified.size(); ++i) {
    if (steady[i] || (identified[i].second == SIZE_MAX && (lastKept == SIZE_MAX || i > lastKept))) continue;
    // The predecessor is the identified element before this one; siblings without identity do not
    // count, and "-" means the front. If A B becomes A X B, the new X names A; if it becomes A B
    // X, X names nothing.
    actions[identified[i].first].after = i == 0 ? "-" : CachedZqId(actions[identified[i - 1].first].newNode);
  }
  for (size_t i = 0; i < olds.size(); ++i) {
    if (used[i]) continue;
    // The place of a removed element counts in the old list, because the merge looks it up in its
    // own list as it was before any change.
    int32_t ordinal = 0;
    if (!CachedZqId(olds[i])) {
      const std::vector<size_t>& group = byKey[XmlSiblingKey(olds[i], true)];
      ordinal = static_cast<int32_t>(std::find(group.begin(), group.end(), i) - group.begin());
    }
    actions.push_back({Action::kRemove, olds[i], nullptr, ordinal});
  }
}

// Leaves the delta in the output and the number of changes in m_changes. The roots must have
// exactly the same name. Both refusals come before the user words are touched, so there is nothing
// to restore on those paths.
uint32_t XmlTreeDiff::Compute(XmlNode* oldRoot, XmlNode* newRoot, ErrorInfo& errors) {
  m_output.Clear();
  m_frames.clear();
  m_changes = 0;
  if (!oldRoot || !newRoot) return RefuseDelta(errors, err::InvalidParameter, "There is no XML document to compare");
  if (std::strcmp(oldRoot->name ? oldRoot->name : "", newRoot->name ? newRoot->name : "") != 0) {
    return RefuseDelta(errors, err::InvalidData,
                  "Zarquel cannot compare the two XML documents because they have different root elements");
  }
  UserWords previous;
  CacheIds(oldRoot, &previous);
  // Caching the same tree twice would save the cached identities as its previous words, and
  // restoring in order would leave those in the nodes.
  if (newRoot != oldRoot) CacheIds(newRoot, &previous);

  m_frames.emplace_back();
  m_frames[0].actions.push_back({Action::kCompare, oldRoot, newRoot});
  while (!m_frames.empty()) {
    Frame& top = m_frames.back();
    // With all its children done the element is finished, and its parent is on top again. Later
    // adds and removes of the parent's list therefore land under the right output element.
    if (top.next == top.actions.size()) {
      m_frames.pop_back();
      continue;
    }
    // The action is copied because a compare pushes a frame, which may move the frames and leave
    // the reference top dangling.
    const Action action = top.actions[top.next++];
    switch (action.type) {
      case Action::kAdd:
        Mark(action.newNode, kAdded, action.ordinal, action.after);
        break;
      case Action::kRemove:
        Mark(action.oldNode, kRemoved, action.ordinal);
        break;
      case Action::kCompare: {
        m_frames.emplace_back();
        m_frames.back().element = action.newNode;
        m_frames.back().ordinal = action.ordinal;
        if (action.after) {
          // A move counts as a change of its own: the element is written even when its content is
          // the same.
          ++m_changes;
          NewOutputNode(EnsureChain(), kZqAfterAttribute, action.after, true);
        }
        if (!SameDeltaText(action.oldNode->value, action.newNode->value)) Mark(action.newNode, kValueChanged);
        // Runs while this element's frame is on top, because Mark writes into the top frame's
        // output.
        DiffAttributes(action.oldNode, action.newNode);
        std::vector<Action> children;
        Plan(action.oldNode->firstChild, action.newNode->firstChild, children);
        m_frames.back().actions = std::move(children);
        break;
      }
    }
  }
  // Whole copies took the user words (cached identities) of the new tree;
  // the output outlives those.
  std::vector<XmlNode*> pending{m_output.Root()};
  while (!pending.empty()) {
    XmlNode* node = pending.back();
    pending.pop_back();
    node->user = nullptr;
    for (XmlNode* c = node->firstChild; c; c = c->next) pending.push_back(c);
  }
  // Both trees get back the user words they had before the comparison.
  RestoreUserWords(previous);
  return 0;
}

// -------------------------------------------------------------------- apply

namespace {

// Merges one delta into one document. The indexes Check builds serve the whole merge, so an object
// is used for a single Run.
class DeltaMerge {
 public:
  DeltaMerge(XmlDocument& document, ErrorInfo& errors) : m_document(document), m_errors(errors) {}

  // Nothing is changed until Check has accepted the delta. After that, the waiting lists are
  // worked off until none is left.
  uint32_t Run(XmlNode* targetRoot, const XmlNode* deltaRoot) {
    if (const uint32_t rc = Check(targetRoot, deltaRoot)) return rc;
    MergeElement(targetRoot, deltaRoot);
    while (!m_lists.empty()) {
      // The pair is copied before it is popped, since MergeList may push new lists onto the same
      // stack.
      const auto [target, delta] = m_lists.back();
      m_lists.pop_back();
      MergeList(target, delta);
    }
    return 0;
  }

 private:
  // Everything that makes a delta unusable is found before anything
  // changes.
  uint32_t Check(XmlNode* targetRoot, const XmlNode* deltaRoot) {
    if (!XmlNamesEqual(targetRoot->name, deltaRoot->name)) {
      return RefuseDelta(m_errors, err::InvalidData,
                    "The changes are for a document whose root element is " + QuotedName(deltaRoot->name) +
                        ", not " + QuotedName(targetRoot->name));
    }
    if (GetDeletedMark(deltaRoot)) {
      return RefuseDelta(m_errors, err::InvalidData, "The changes would remove the whole document; they were not applied");
    }
    // The delta's root has depth 1. The explicit stack keeps a deep delta from using up the call
    // stack before the limit is tested.
    std::vector<std::pair<const XmlNode*, int32_t>> pending{{deltaRoot, 1}};
    while (!pending.empty()) {
      const auto [node, depth] = pending.back();
      pending.pop_back();
      if (depth > kXmlMaxDepth) {
        m_errors.SetXmlParseError(kXmlErrTooDeep, kXmlMaxDepth);
        return m_errors.GetCode();
      }
      if (const char* id = GetZqId(node)) {
        // The key is a view of the text in the delta, so the delta tree must outlive the merge.
        if (!m_deltaIds.emplace(id, node).second) {
          return RefuseDelta(m_errors, err::InvalidData,
                        "The changes name the element with zqID " + QuotedName(id) + " twice; they were not applied");
        }
      }
      for (const XmlNode* c = node->firstChild; c; c = c->next) pending.emplace_back(c, depth + 1);
    }
    // Indexes the whole target, not just one list, so that an element is found even when another
    // user moved it to a different parent.
    std::vector<XmlNode*> targets{targetRoot};
    while (!targets.empty()) {
      XmlNode* node = targets.back();
      targets.pop_back();
      if (const char* id = GetZqId(node)) {
        if (!m_targetIds.emplace(id, node).second) {
          return RefuseDelta(m_errors, err::InvalidData,
                        "The document holds two elements with zqID " + QuotedName(id) +
                            ": the changes cannot tell them apart and were not applied");
        }
      }
      for (XmlNode* c = node->firstChild; c; c = c->next) targets.push_back(c);
    }
    // The document's global element is never removed, neither by name nor
    // by identity.
    for (const XmlNode* c = deltaRoot->firstChild; c; c = c->next) {
      // Catches a removal by name among the root's direct children, with or without a zqID.
      if (XmlNamesEqual(c->name, "Global") && DeletedMarkIs(GetDeletedMark(c), 'N')) return RefuseGlobal();
    }
    // A removal by identity may stand anywhere in the delta and under another name, so each one is
    // looked up in the target. An identity the target lacks removes nothing.
    for (const auto& [id, node] : m_deltaIds) {
      if (!DeletedMarkIs(GetDeletedMark(node), 'N')) continue;
      const auto found = m_targetIds.find(id);
      if (found == m_targetIds.end()) continue;
      if (found->second == targetRoot) {
        return RefuseDelta(m_errors, err::InvalidData,
                      "The changes would remove the whole document; they were not applied");
      }
      if (found->second->parent == targetRoot && XmlNamesEqual(found->second->name, "Global")) return RefuseGlobal();
    }
    return 0;
  }

  uint32_t RefuseGlobal() {
    return RefuseDelta(m_errors, err::InvalidData,
                  "The changes would remove the document's global settings; they were not applied");
  }

  // Names are copied into the target's arena because the delta may go first: the one ApplyText
  // parses ends with that call.
  const char* OwnName(const char* name) { return m_document.Arena().CopyStringOrEmpty(name); }

  // Text, attributes and (later, from the list stack) children of the delta
  // element into its twin.
  void MergeElement(XmlNode* target, const XmlNode* delta) {
    // A delta element without text leaves the target's text alone; clearing it takes the 'T' mark.
    if (!NoText(delta->value)) m_document.SetValue(target, delta->value);
    else if (DeletedMarkIs(GetDeletedMark(delta), 'T')) m_document.SetValue(target, "");
    for (const XmlNode* a = delta->firstAttribute; a; a = a->next) {
      if (IsXmlDeltaMark(a->name)) continue;
      if (NoText(a->value)) {
        if (XmlNode* gone = target->FindAttribute(a->name)) gone->Unlink();
      } else if (XmlNode* same = target->FindAttribute(a->name)) {
        m_document.SetValue(same, a->value);
      } else {
        m_document.NewAttribute(target, OwnName(a->name), a->value);
      }
    }
    // Children wait on the stack instead of being merged by recursion.
    if (delta->firstChild) m_lists.emplace_back(target, delta);
  }

  // Removed elements are unlinked only: their nodes stay in the document's
  // pool until it is cleared, so that nothing still pointing at them (the
  // identity index, merges waiting on the stack) points at freed memory.
  void Remove(XmlNode* target) {
    if (target->Unlink()) m_document.MarkModified(target->parent);
  }

  XmlNode* LastChild(XmlNode* parent) {
    XmlNode* last = parent->firstChild;
    while (last && last->next) last = last->next;
    return last;
  }

  // A copy of the delta element after the parent's last child, without what
  // the delta marks as removed; the identities it brings are used up.
  void AppendCopy(XmlNode* parent, const XmlNode* delta) {
    XmlNode* copy;
    // InsertCopyAfter needs a sibling to follow. Under an empty parent a child without a name is
    // made first and then filled from the delta.
    if (XmlNode* last = LastChild(parent)) {
      copy = m_document.InsertCopyAfter(last, delta);
    } else {
      copy = m_document.NewChildElement(parent, nullptr);
      m_document.CopyTree(copy, delta);
    }
    std::vector<XmlNode*> pending{copy};
    while (!pending.empty()) {
      XmlNode* node = pending.back();
      pending.pop_back();
      node->user = nullptr;
      for (XmlNode* a = node->firstAttribute; a;) {
        // The next pointer is read before a possible Unlink; the loop over the children does the
        // same.
        XmlNode* next = a->next;
        if (IsXmlDeltaMark(a->name) && std::strcmp(a->name, kZqIdAttribute) != 0) a->Unlink();
        else if (NoText(a->value)) a->Unlink();
        a = next;
      }
      for (XmlNode* c = node->firstChild; c;) {
        XmlNode* next = c->next;
        if (DeletedMarkIs(GetDeletedMark(c), 'N')) c->Unlink();
        else pending.push_back(c);
        c = next;
      }
      // An identity the index lacks is registered now, so that a later delta element looking for
      // it finds this copy.
      if (const char* id = GetZqId(node)) m_targetIds.emplace(id, node);
    }
    std::vector<const XmlNode*> brought{delta};
    while (!brought.empty()) {
      const XmlNode* node = brought.back();
      brought.pop_back();
      // Covers the whole delta subtree, including parts the copy dropped, so that MergeList does
      // not apply any of it a second time.
      if (GetZqId(node)) m_used.insert(node);
      for (const XmlNode* c = node->firstChild; c; c = c->next) brought.push_back(c);
    }
  }

  // Works in three passes: children without identity by key, the target's identified children
  // against the whole delta, then the identities of this delta list that are still unused. The new
  // order comes last, because it needs the appended copies in place.
  void MergeList(XmlNode* target, const XmlNode* delta) {
    // Elements without identity: by key, against the list as it was.
    std::unordered_map<std::string, std::vector<XmlNode*>> groups;
    bool unidentified = false;
    for (const XmlNode* d = delta->firstChild; d && !unidentified; d = d->next) unidentified = !GetZqId(d);
    if (unidentified) {
      // The groups keep the places from before the first change, and a removed element stays in
      // its group. If the delta removes place 0 and changes place 2, the third namesake is still
      // found at 2.
      for (XmlNode* c = target->firstChild; c; c = c->next)
        if (!GetZqId(c)) groups[XmlSiblingKey(c, false)].push_back(c);
    }
    for (const XmlNode* d = delta->firstChild; d; d = d->next) {
      if (GetZqId(d)) continue;
      const auto group = groups.find(XmlSiblingKey(d, false));
      const size_t ordinal = XmlDeltaOrdinal(d);
      // A place beyond the group means there is no twin. With two namesakes here, an element added
      // at place 2 is appended.
      XmlNode* twin = group != groups.end() && ordinal < group->second.size() ? group->second[ordinal] : nullptr;
      if (DeletedMarkIs(GetDeletedMark(d), 'N')) {
        if (twin) Remove(twin);
      } else if (twin) {
        MergeElement(twin, d);
      } else {
        AppendCopy(target, d);
      }
    }
    // Elements with identity, wherever their delta element stands.
    std::vector<XmlNode*> children;
    // The children are listed first, since removing one while following the next pointers would
    // disturb the walk.
    for (XmlNode* c = target->firstChild; c; c = c->next) children.push_back(c);
    for (XmlNode* t : children) {
      const char* id = GetZqId(t);
      if (!id) continue;
      const auto found = m_deltaIds.find(id);
      // Inserting into m_used claims the delta element, so it is applied once even if a later list
      // meets it too.
      if (found == m_deltaIds.end() || !m_used.insert(found->second).second) continue;
      if (DeletedMarkIs(GetDeletedMark(found->second), 'N')) Remove(t);
      else MergeElement(t, found->second);
    }
    // Identities this list did not have: the element elsewhere in the
    // document, else a new one here. Removing what is already gone is no
    // change (both users may have removed it).
    for (const XmlNode* d = delta->firstChild; d; d = d->next) {
      const char* id = GetZqId(d);
      if (!id || !m_used.insert(d).second) continue;
      const auto elsewhere = m_targetIds.find(id);
      XmlNode* twin = elsewhere == m_targetIds.end() ? nullptr : elsewhere->second;
      if (DeletedMarkIs(GetDeletedMark(d), 'N')) {
        if (twin) Remove(twin);
      } else if (twin) {
        // A twin under another parent is changed where it stands and is not moved into this list.
        MergeElement(twin, d);
      } else {
        AppendCopy(target, d);
      }
    }
    Reorder(target, delta);
  }

  // Identified elements the delta places after a sibling, in the delta's
  // order (the new order), so that a predecessor is in place before what
  // follows it. A predecessor this list lacks (someone removed it) leaves
  // the element where it is.
  void Reorder(XmlNode* target, const XmlNode* delta) {
    bool any = false;
    for (const XmlNode* d = delta->firstChild; d && !any; d = d->next)
      any = GetZqId(d) && d->GetAttribute(kZqAfterAttribute);
    if (!any) return;
    std::list<XmlNode*> order;
    // Splicing a std::list keeps its iterators valid, so the places found here hold through all
    // the moves below.
    std::unordered_map<std::string_view, std::list<XmlNode*>::iterator> places;
    for (XmlNode* c = target->firstChild; c; c = c->next) {
      order.push_back(c);
      if (const char* id = GetZqId(c)) places.emplace(id, std::prev(order.end()));
    }
    for (const XmlNode* d = delta->firstChild; d; d = d->next) {
      const char* id = GetZqId(d);
      const char* after = id ? d->GetAttribute(kZqAfterAttribute) : nullptr;
      if (!after || DeletedMarkIs(GetDeletedMark(d), 'N')) continue;
      const auto moved = places.find(id);
      if (moved == places.end()) continue;
      if (std::strcmp(after, "-") == 0) {
        // The front means before every sibling, including those without identity.
        order.splice(order.begin(), order, moved->second);
        continue;
      }
      const auto anchor = places.find(after);
      if (anchor == places.end() || anchor->second == moved->second) continue;
      // With A B C here and a delta that places C after A, the list becomes A C B.
      order.splice(std::next(anchor->second), order, moved->second);
    }
    XmlNode* previous = nullptr;
    // Writes the new order back into the sibling links; the nodes themselves and their parent stay
    // the same.
    for (XmlNode* c : order) {
      if (previous) previous->next = c;
      else target->firstChild = c;
      previous = c;
    }
    // The element now last may have had a sibling after it, which would turn the list into a loop.
    if (previous) previous->next = nullptr;
    m_document.MarkModified(target);
  }

  XmlDocument& m_document;
  ErrorInfo& m_errors;
  std::unordered_map<std::string_view, const XmlNode*> m_deltaIds;
  std::unordered_map<std::string_view, XmlNode*> m_targetIds;
  // Delta elements with identity that have been applied already or came in with a copy.
  std::unordered_set<const XmlNode*> m_used;
  // Pairs of target and delta element whose children are still to be merged.
  std::vector<std::pair<XmlNode*, const XmlNode*>> m_lists;
};

}  // namespace

uint32_t XmlTreeDiff::Apply(XmlNode* targetRoot, const XmlNode* deltaRoot, ErrorInfo& errors) {
  // A delta without a name or children holds no change. Compute leaves its output like that when
  // it finds no difference, as the root's name is written with the first change.
  if (!deltaRoot || (!deltaRoot->HasName() && !deltaRoot->firstChild)) return 0;
  XmlDocument* document = targetRoot ? XmlDocument::FromNode(targetRoot) : nullptr;
  if (!document) return RefuseDelta(errors, err::InvalidParameter, "There is no document to apply the changes to");
  // A new object for each delta, so the indexes show the document as the previous delta left it.
  DeltaMerge merge(*document, errors);
  return merge.Run(targetRoot, deltaRoot);
}

// Text of nothing but white space is a delta without changes and succeeds before any parsing. The
// size limit is tested first of all.
uint32_t XmlTreeDiff::ApplyText(XmlNode* targetRoot, const char* text, size_t length, ErrorInfo& errors) {
  if (length > kMaxDeltaBytes) {
    return RefuseDelta(errors, err::FileTooLarge,
                  "The changes received are too large (" + std::to_string(length) + " bytes; at most " +
                      std::to_string(kMaxDeltaBytes) + " are taken); they were not applied");
  }
  size_t start = 0;
  while (start < length && (text[start] == ' ' || text[start] == '\t' || text[start] == '\r' || text[start] == '\n'))
    ++start;
  if (start == length) return 0;
  XmlDocument delta;
  delta.SetTextCopy(text, static_cast<int32_t>(length));
  if (const uint32_t rc = delta.Parse(errors)) {
    // Makes sure the error state holds a code even when the parser only returned one.
    if (!errors.GetCode()) errors.SetCode(rc);
    return rc;
  }
  if (!delta.Root()->HasName()) {
    // A declaration alone (or a comment) is a delta without changes.
    if (!delta.Root()->firstChild && NoText(delta.Root()->value)) return 0;
    return RefuseDelta(errors, err::InvalidData, "The changes received are not XML; they were not applied");
  }
  // Several deltas one after another (the versions since the one asked
  // for) apply in order, all or none: on a copy when there is more than one.
  if (!delta.Root()->next) return Apply(targetRoot, delta.Root(), errors);
  XmlDocument* target = targetRoot ? XmlDocument::FromNode(targetRoot) : nullptr;
  // The copy replaces the whole tree at the end, so the target has to be the document's root and
  // not an element within it.
  if (!target || targetRoot != target->Root()) {
    return RefuseDelta(errors, err::InvalidParameter, "There is no document to apply the changes to");
  }
  XmlDocument scratch;
  scratch.CopyFrom(targetRoot);
  for (const XmlNode* each = delta.Root(); each; each = each->next) {
    // Comments may stand between the deltas and carry no changes.
    if (each->IsComment()) continue;
    // Returning here drops the scratch copy: if the second of three deltas is refused, the target
    // does not show the first one either.
    if (const uint32_t rc = Apply(scratch.Root(), each, errors)) return rc;
  }
  target->ReplaceWithCopy(targetRoot, scratch.Root());
  return 0;
}
