#pragma once
// One node of the program's XML element tree: an element, an attribute or a
// kept comment. Parsed trees point into the text they were parsed from (the
// parser terminates names and values in place); nodes come from the
// document's arena while parsing and from its pool while editing, so a node
// is a plain record that is never constructed or destroyed on its own.
//
// Attributes are nodes of their own, chained through `next` under their
// element's `firstAttribute`; their own attribute and child lists stay empty.
// A kept comment is a node whose name is the shared text kXmlCommentName.
//
// Every walk over a subtree (copying, freeing, sorting, counting, removing,
// writing) is iterative, so trees as deep as the parser accepts, and deeper
// ones built by editing, never exhaust the stack.

#include <cstdint>

class XmlDocument;

// --- node flags (the top four bits of XmlNode::flags; the low 28 bits hold
// the 1-based line on which the node starts, 0 when it was not parsed)
inline constexpr uint32_t kXmlLineMask = 0x0FFFFFFF;
inline constexpr uint32_t kXmlModified = 0x10000000;
inline constexpr uint32_t kXmlPoolNode = 0x20000000;   // the node itself is a pool block
inline constexpr uint32_t kXmlOwnsName = 0x40000000;   // the name is a pool copy of the node
inline constexpr uint32_t kXmlOwnsValue = 0x80000000;  // the value is a pool copy of the node

// The shared name of kept comments: IsComment compares the pointer.
extern const char kXmlCommentName[2];

// The folding table of name comparison: ASCII letters to lower case, '`' and
// the typographic quotes to the apostrophe, the Windows-1252 letters 0x80-0xFF
// to their unaccented base letter, dashes to '-'; every other byte to itself.
extern const uint8_t kXmlNameFold[256];

// True when the two names are equal after folding every byte.
bool XmlNamesEqual(const char* a, const char* b);

struct XmlNode {
  const char* name;    // zero-terminated UTF-8; empty for an unnamed root
  const char* value;   // null for a parsed element without character data
  uint32_t flags;      // line and flag bits above
  void* user;          // never touched by the parser; copied by the copies
  XmlNode* parent;     // null for top-level nodes
  XmlNode* next;       // next sibling (next attribute for attributes)
  XmlNode* firstAttribute;
  XmlNode* firstChild;

  // --- plain state
  uint32_t GetLine() const noexcept { return flags & kXmlLineMask; }
  bool IsModified() const noexcept { return (flags & kXmlModified) != 0; }
  bool IsComment() const noexcept { return name == kXmlCommentName; }
  bool HasName() const noexcept { return name && *name; }
  // True without child elements (an empty document's root has none).
  bool HasNoChildren() const noexcept { return firstChild == nullptr; }
  bool NameIs(const char* other) const noexcept;
  // The node at the end of the parent chain.
  XmlNode* GetTop() const noexcept;
  int32_t CountChildren() const noexcept;
  int32_t CountAttributes() const noexcept;

  // --- queries (none of them allocates)
  // A dotted path such as "A.B.C": every segment but the last names a child
  // element; the last one is looked up among the child elements of the node
  // reached and then among its attributes. When a segment finds no child
  // element, the rest of the path from that segment on is compared with the
  // attribute names of this node. Null when nothing matches.
  XmlNode* FindPath(const char* path) const noexcept;
  XmlNode* FindChild(const char* childName) const noexcept;
  // The first child element whose name is exactly childName (case counts).
  XmlNode* FindChildExact(const char* childName) const noexcept;
  XmlNode* FindAttribute(const char* attributeName) const noexcept;
  // The next sibling with the same name.
  XmlNode* FindNextSameName() const noexcept;
  // This node or the first sibling after it whose "ID" attribute equals id
  // (ASCII letters compared without regard to case).
  XmlNode* FindSiblingById(const char* id) const noexcept;
  bool HasId(const char* id) const noexcept;
  const char* GetAttribute(const char* attributeName) const noexcept;
  const char* GetAttributeNonEmpty(const char* attributeName) const noexcept;
  // True when the attribute exists; out is written only when its value is
  // not empty.
  bool GetAttributeInto(const char* attributeName, const char** out) const noexcept;
  const char* GetChildValue(const char* childName) const noexcept;
  const char* GetPathValue(const char* path) const noexcept;
  const char* GetPathValueNonEmpty(const char* path) const noexcept;
  // The shared empty text instead of null.
  const char* GetPathValueOrEmpty(const char* path) const noexcept;
  // The default instead of null or an empty value.
  const char* GetPathValueOr(const char* path, const char* defaultValue) const noexcept;
  // The number at the path (decimal, or hexadecimal after "0x"): 0 when the
  // path is absent or its value empty, -1 when the value is not a number.
  int32_t GetPathInteger(const char* path) const noexcept;
  // The default when absent, empty or not a number.
  int32_t GetPathIntegerOr(const char* path, int32_t defaultValue) const noexcept;
  // The first child element of that name has exactly that value.
  bool ChildValueIs(const char* childName, const char* text) const noexcept;
  // The first child element of that name has the value "true".
  bool ChildIsTrue(const char* childName) const noexcept;
  // Along this node's sibling chain, kept comments skipped: the node when it
  // has the name and no next sibling; else null.
  XmlNode* FindSingleRoot(const char* rootName) const noexcept;

  // --- changes that need no memory
  // Sets the modified flag on this node and every ancestor.
  void MarkModified() noexcept;
  // Clears it on this node and its attributes, and below on every child that
  // has it.
  void ClearModified() noexcept;
  // Unlinks the node from its parent's child list (or, when it is not there,
  // from the attribute list); then every ancestor left with no value, no
  // children and no attributes (or only a "zqID" attribute) is unlinked the
  // same way. False for a node without parent. The unlinked nodes stay in
  // their arena or pool until the document is cleared.
  bool Remove() noexcept;
  // Unlinks the node from its parent's lists only (no pruning); false for a
  // node without parent or one its parent does not list.
  bool Unlink() noexcept;
  bool RemovePath(const char* path) noexcept;
  // In the whole subtree: the "ID" attribute of every element is flagged
  // modified and moved to the front of its attribute list.
  void MoveIdAttributesFirst() noexcept;
  // Reverses the attribute and child lists of this node and of every node
  // below it (for trees built front-first).
  void RestoreDocumentOrder() noexcept;
  // Reverses only the child lists, in the whole subtree.
  void RestoreChildOrder() noexcept;
  // Reverses a front-built attribute list into this node (as its whole
  // attribute list) and sets each attribute's parent.
  void AdoptAttributes(XmlNode* list) noexcept;
  // Appends an attribute list after the existing attributes (parents set).
  void AppendAttributes(XmlNode* list) noexcept;
  void ReverseAttributes() noexcept;
  // On an unnamed node that has a child: the node takes the name and the
  // children of its first child (its other children are dropped).
  void UnwrapUnnamed() noexcept;
  // Sorts the attributes and the children of every node of the subtree by
  // key: the value of the node's "ID" attribute when not empty, else its
  // name; a key beginning with "ID" sorts as "0"; keys are compared as
  // unsigned bytes with A-Z lowered. Equal keys keep their order.
  void Sort();
  // The number of differences between the modified parts of this tree and a
  // counterpart (which may be null): 1 when the counterpart exists and the
  // values differ; for each modified attribute whose name is not idName
  // (ASCII case-blind), 1 when the counterpart's attribute differs (absent
  // reads as empty); for each modified child element, its count against the
  // counterpart's child with the same idName value (children with a
  // non-empty one) or the same name.
  int32_t CountChanges(const XmlNode* other, const char* idName) const;
  int32_t CountChangedValues(const XmlNode* other, const char* idName) const { return CountChanges(other, idName); }

  // --- copies into the pool of the document at the top of this node's
  // tree. False (nothing done) when the node belongs to no live document's
  // root tree.
  // Name, value, line, user word, attributes and children of source, in
  // document order; the old contents are not released.
  bool CopyFrom(const XmlNode* source);
  // Releases what the node owns below and in itself, then CopyFrom; the node
  // stays where it is.
  bool ReplaceWithCopy(const XmlNode* source);
  // Deep copies of the source's attributes and children appended after this
  // node's own, in the source's order; the node is marked modified.
  bool AppendCopy(const XmlNode* source);
};

static_assert(sizeof(XmlNode) == 64, "an XML node is eight words");
