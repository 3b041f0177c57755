/*
 * Merges a user's document with the server's, both descended from a common base, and lists the
 * values that both sides changed. MergeForSync compares each side with the base, and
 * SettleConflicts collects the addresses the two deltas touch and looks each one up in all three
 * trees. Where both changed a value differently the server's is written into the user's document;
 * a second comparison then yields the changes that are applied to the server's data. An Address
 * names a place by identity and position instead of by pointer, so it can be looked up in any of
 * the trees.
 */
#include "online/SyncConflicts.h"

#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "foundation/xml/XmlDocument.h"
#include "foundation/services/ErrorInfo.h"
#include "online/XmlIdentity.h"
#include "online/XmlTreeDiff.h"

namespace {

// Where a value lives, independent of the tree: the nearest identified
// element (by zqID; empty = the root), the keys and places of the elements
// below it, and the attribute (empty: the element's text).
struct Address {
  std::string anchor;
  std::vector<std::pair<std::string, size_t>> steps;
  std::string attribute;

  // A key for the sets of addresses seen. The control characters keep the parts apart: anchor
  // "42", step "P" at place 1 and attribute "Name" cannot run together into the text of another
  // address.
  std::string Text() const {
    std::string text = anchor;
    for (const auto& [key, place] : steps) text += '\x02' + key + '\x03' + std::to_string(place);
    return text + '\x04' + attribute;
  }
};

class Tree {
 public:
  explicit Tree(const XmlNode* root) : m_root(root) { Index(); }

  // The map holds pointers into the tree and views of its id strings, so it must be rebuilt after
  // each change to the tree, before the next lookup.
  void Index() {
    m_ids.clear();
    std::vector<const XmlNode*> pending{m_root};
    while (!pending.empty()) {
      const XmlNode* node = pending.back();
      pending.pop_back();
      // With a repeated id the element visited first stays in the map.
      if (const char* id = GetZqId(node)) m_ids.emplace(id, node);
      for (const XmlNode* c = node->firstChild; c; c = c->next) pending.push_back(c);
    }
  }

  const XmlNode* Anchor(const std::string& anchor) const {
    if (anchor.empty()) return m_root;
    const auto found = m_ids.find(anchor);
    return found == m_ids.end() ? nullptr : found->second;
  }

  // The element at the address (steps only; the attribute is not looked at).
  const XmlNode* Find(const Address& at, size_t steps = SIZE_MAX) const {
    // A limit on the steps gives an ancestor on the way: with 0 it is the anchor itself. The walk
    // ends with null at the first step that has no match.
    const XmlNode* node = Anchor(at.anchor);
    for (size_t i = 0; node && i < at.steps.size() && i < steps; ++i) {
      const auto& [key, place] = at.steps[i];
      size_t seen = 0;
      const XmlNode* found = nullptr;
      for (const XmlNode* c = node->firstChild; c && !found; c = c->next) {
        // Siblings with an id are passed over, since they are addressed by that id. AddressOf
        // counts places by the same rule, and the two must stay in step.
        if (GetZqId(c) || XmlSiblingKey(c) != key) continue;
        if (seen++ == place) found = c;
      }
      node = found;
    }
    return node;
  }

  // The value at the address: absent when the element is; an absent
  // attribute or text reads as empty (the loader reads them alike).
  std::optional<std::string> Value(const Address& at) const {
    const XmlNode* node = Find(at);
    if (!node) return std::nullopt;
    const char* value = at.attribute.empty() ? node->value : node->GetAttribute(at.attribute.c_str());
    return std::string(value ? value : "");
  }

 private:
  const XmlNode* m_root;
  std::unordered_map<std::string_view, const XmlNode*> m_ids;
};

// The address of an element of a tree (attribute empty).
Address AddressOf(const XmlNode* node) {
  // Climbs from the node to the nearest element with an id, or to the root, noting key and place
  // at each level. The second "P" without an id under element 42 gets anchor "42" and one step
  // with place 1. For the root the address stays empty.
  Address at;
  std::vector<std::pair<std::string, size_t>> reversed;
  for (; node && node->parent && !GetZqId(node); node = node->parent) {
    const std::string key = XmlSiblingKey(node);
    size_t place = 0;
    for (const XmlNode* c = node->parent->firstChild; c != node; c = c->next)
      if (!GetZqId(c) && XmlSiblingKey(c) == key) ++place;
    reversed.emplace_back(key, place);
  }
  if (node && GetZqId(node)) at.anchor = GetZqId(node);
  // The steps were gathered from the node upwards, while Find walks them downwards.
  at.steps.assign(reversed.rbegin(), reversed.rend());
  return at;
}

// Every value a delta touches: the text and the attributes of each of its
// elements, whole copies included.
void CollectAddresses(const XmlNode* delta, std::vector<Address>& out, std::unordered_set<std::string>& seen) {
  struct Item {
    const XmlNode* node;
    Address at;
  };
  std::vector<Item> pending;
  pending.push_back({delta, Address{}});
  while (!pending.empty()) {
    Item item = std::move(pending.back());
    pending.pop_back();
    const XmlNode* node = item.node;
    // An element marked this way is left out together with everything below it.
    if (GetDeletedMark(node) && GetDeletedMark(node)[0] == 'N') continue;
    // The caller passes the same set for both deltas, so a value touched by both sides is listed,
    // and later judged, once.
    if (seen.insert(item.at.Text()).second) out.push_back(item.at);
    for (const XmlNode* a = node->firstAttribute; a; a = a->next) {
      // These attributes belong to the delta itself and are not values of the document.
      if (IsXmlDeltaMark(a->name)) continue;
      Address attribute = item.at;
      attribute.attribute = a->name;
      if (seen.insert(attribute.Text()).second) out.push_back(attribute);
    }
    // Children without zqIndex (whole copies) count their places among
    // themselves; the others name theirs.
    std::unordered_map<std::string, size_t> counts;
    for (const XmlNode* c = node->firstChild; c; c = c->next) {
      Item child{c, Address{}};
      if (const char* id = GetZqId(c)) {
        // An id starts a new address, so the path above such an element does not matter.
        child.at.anchor = id;
      } else {
        child.at.anchor = item.at.anchor;
        child.at.steps = item.at.steps;
        const std::string key = XmlSiblingKey(c);
        // Children P, P, Q without an index get places 0, 1 and 0, because each key has its own
        // counter.
        const size_t place = c->GetAttribute(kZqIndexAttribute) ? XmlDeltaOrdinal(c) : counts[key]++;
        child.at.steps.emplace_back(key, place);
      }
      pending.push_back(std::move(child));
    }
  }
}

// A copy of source right before node.
void InsertCopyBefore(XmlDocument& document, XmlNode* node, const XmlNode* source) {
  // The copy is made behind the node, then unlinked and linked in again by hand in front of it.
  // The node must have a parent, so this cannot be used on a root.
  XmlNode* parent = node->parent;
  XmlNode* copy = document.InsertCopyAfter(node, source);
  copy->Unlink();
  copy->parent = parent;
  copy->next = node;
  if (parent->firstChild == node) {
    parent->firstChild = copy;
    return;
  }
  XmlNode* before = parent->firstChild;
  while (before->next != node) before = before->next;
  before->next = copy;
}

// A missing element reads as "(removed)", while an empty value stays empty.
std::string Shown(const std::optional<std::string>& value) { return value ? *value : "(removed)"; }

std::string ObjectName(const Address& at, const Tree& server, const Tree& current, const Tree& base) {
  // The server's tree is asked first, then the user's and the base, so an element that one side
  // removed can still be named from another tree. An empty anchor finds the root and gives "the
  // document".
  const XmlNode* anchor = server.Anchor(at.anchor);
  if (!anchor) anchor = current.Anchor(at.anchor);
  if (!anchor) anchor = base.Anchor(at.anchor);
  if (!anchor) return "the element " + at.anchor;
  if (!anchor->parent) return "the document";
  const char* id = anchor->GetAttribute("ID");
  return std::string(anchor->name) + " " + (id && *id ? id : at.anchor);
}

std::string FieldName(const Address& at) {
  std::string field;
  // Key "Row" at place 2 with attribute "Width" reads "Row[3]@Width": places count from 0, the
  // text shown counts from 1, and the first place gets no number.
  for (const auto& [key, place] : at.steps) {
    if (!field.empty()) field += '/';
    field += key.substr(0, key.find('\x1f'));
    const size_t named = key.find('\x1e');
    if (named != std::string::npos) field += "[" + key.substr(named + 1) + "]";
    if (place > 0) field += "[" + std::to_string(place + 1) + "]";
  }
  if (!at.attribute.empty()) field += "@" + at.attribute;
  return field.empty() ? "(its text)" : field;
}

}  // namespace

// Values are compared in base, server and current, but changes are made in settle alone. An
// earlier settlement therefore cannot alter how a later address is judged.
std::vector<SyncConflict> SettleConflicts(const XmlNode* base, const XmlNode* server, const XmlNode* current,
                                          const XmlNode* localDelta, const XmlNode* serverDelta, XmlNode* settle) {
  std::vector<SyncConflict> conflicts;
  if (!localDelta || !localDelta->HasName() || !serverDelta || !serverDelta->HasName()) return conflicts;
  std::vector<Address> touched;
  std::unordered_set<std::string> seen;
  CollectAddresses(localDelta, touched, seen);
  CollectAddresses(serverDelta, touched, seen);
  const Tree b(base), s(server), c(current);
  // Without an owning document nothing can be inserted or set: the conflicts are then listed but
  // not settled.
  XmlDocument* document = XmlDocument::FromNode(settle);
  Tree target(settle);
  std::unordered_set<std::string> bothAdded;
  for (const Address& at : touched) {
    const auto was = b.Value(at), theirs = s.Value(at), mine = c.Value(at);
    // Only three different values make a conflict. With base 5, server 7 and user 5 only the
    // server changed it; 7 on both sides is agreement; 7 against 8 goes on. A missing element
    // differs from an empty value here.
    if (theirs == was || mine == was || theirs == mine) continue;
    // Both added an element without identity at one place (the outermost
    // one base lacks): the server's goes in front of the user's, and both
    // stay.
    if (!b.Find(at) && !at.steps.empty()) {
      // Shortens the path until the part above it exists in the base. With three steps of which
      // the base knows only the first, top goes from 3 to 2, and outer is the whole added element.
      size_t top = at.steps.size();
      while (top > 1 && !b.Find(at, top - 1)) --top;
      Address outer{at.anchor, {at.steps.begin(), at.steps.begin() + static_cast<std::ptrdiff_t>(top)}, ""};
      const XmlNode* theirsTop = s.Find(outer);
      auto* mineTop = const_cast<XmlNode*>(target.Find(outer));
      if (b.Find(outer, top - 1) && theirsTop && mineTop && document) {
        // Each value inside the added element leads to the same outer address, so without this set
        // the server's element would be inserted once for every value.
        if (bothAdded.insert(outer.Text()).second) {
          InsertCopyBefore(*document, mineTop, theirsTop);
          target.Index();
        }
        continue;
      }
    }
    conflicts.push_back({ObjectName(at, s, c, b), FieldName(at), Shown(mine), Shown(theirs)});
    if (!document) continue;
    auto* here = const_cast<XmlNode*>(target.Find(at));
    const XmlNode* there = s.Find(at);
    if (!there) {
      // The server removed it: the outermost element it lacks goes here too.
      while (here && here->parent && here->parent->parent && !s.Find(AddressOf(here->parent))) here = here->parent;
      // The climb stops below the root, which is therefore never unlinked. An earlier conflict
      // within the same element may have removed it already; here is null then.
      if (here && here->parent) here->Unlink();
    } else if (!here) {
      // This user removed what the server changed: it comes back whole.
      while (there->parent && there->parent->parent && !target.Find(AddressOf(there->parent))) there = there->parent;
      auto* parent = there->parent ? const_cast<XmlNode*>(target.Find(AddressOf(there->parent))) : nullptr;
      if (!parent) continue;
      // In its place on the server: after what precedes it there.
      const XmlNode* previous = nullptr;
      for (const XmlNode* sibling = there->parent->firstChild; sibling != there; sibling = sibling->next) previous = sibling;
      // The sibling before it on the server is looked up in the user's tree, and counts only if it
      // sits under the same parent there.
      XmlNode* anchor = previous ? const_cast<XmlNode*>(target.Find(AddressOf(previous))) : nullptr;
      if (anchor && anchor->parent != parent) anchor = nullptr;
      // First on the server means first here. If the preceding sibling is missing from the user's
      // tree, the copy goes to the end instead.
      if (!anchor && !previous && parent->firstChild) {
        InsertCopyBefore(*document, parent->firstChild, there);
      } else {
        if (!anchor) {
          anchor = parent->firstChild;
          while (anchor && anchor->next) anchor = anchor->next;
        }
        if (anchor) {
          document->InsertCopyAfter(anchor, there);
        } else {
          // With no child to insert behind, an empty element is made first and then filled from
          // the server's.
          XmlNode* copy = document->NewChildElement(parent, nullptr);
          document->CopyTree(copy, there);
        }
      }
    } else if (at.attribute.empty()) {
      document->SetValue(here, theirs->c_str());
    } else if (theirs->empty()) {
      // Value reads a missing attribute as empty, so an empty value from the server is settled by
      // removing the attribute.
      if (XmlNode* attribute = here->FindAttribute(at.attribute.c_str())) attribute->Unlink();
    } else {
      // The name is copied into the document's arena because the address it comes from ends with
      // this function.
      document->SetAttribute(here, document->Arena().CopyStringOrEmpty(at.attribute.c_str()), theirs->c_str());
    }
    // Elements may have been unlinked or added, so the index is renewed before the next address is
    // looked up.
    target.Index();
  }
  return conflicts;
}

uint32_t MergeForSync(const XmlNode* base, const XmlNode* server, XmlDocument& current, XmlDocument& currentData,
                      XmlDocument& result, std::vector<SyncConflict>& conflicts, ErrorInfo& errors) {
  XmlDocument baseData, serverData;
  // Volatile elements are stripped from copies, so they cause no differences and the inputs keep
  // theirs.
  baseData.CopyFrom(base);
  StripVolatileElements(baseData.Root());
  serverData.CopyFrom(server);
  StripVolatileElements(serverData.Root());
  currentData.CopyFrom(current);
  StripVolatileElements(currentData.Root());
  XmlTreeDiff local, theirs;
  if (const uint32_t rc = local.Compute(baseData.Root(), currentData.Root(), errors)) return rc;
  if (const uint32_t rc = theirs.Compute(baseData.Root(), serverData.Root(), errors)) return rc;
  // This edits the user's full document, not the stripped copy. Both comparisons come before it,
  // so if either fails the document is still untouched.
  conflicts = SettleConflicts(baseData.Root(), serverData.Root(), currentData.Root(),
                              local.IsEmpty() ? nullptr : local.Output().Root(),
                              theirs.IsEmpty() ? nullptr : theirs.Output().Root(), current.Root());
  // The user's changes less the settled ones: from the settled data.
  XmlTreeDiff mine;
  // The copy made earlier still has the user's values in the conflicts, so it is taken again from
  // the settled document.
  currentData.CopyFrom(current);
  StripVolatileElements(currentData.Root());
  if (const uint32_t rc = mine.Compute(baseData.Root(), currentData.Root(), errors)) return rc;
  // Starts from the server's data and adds what the user changed. With base title A and size 1,
  // server title B, and user title C and size 2, the settled document has B and 2, and so has the
  // result.
  result.CopyFrom(serverData);
  if (mine.IsEmpty()) return 0;
  return XmlTreeDiff::Apply(result.Root(), mine.Output().Root(), errors);
}

std::string DescribeConflict(const SyncConflict& conflict) {
  return "Both you and another user changed " + conflict.field + " of " + conflict.object +
         ": the value on the server, \"" + conflict.theirs + "\", was kept; yours was \"" + conflict.mine + "\".";
}
