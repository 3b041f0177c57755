#pragma once
// Deltas between two document trees, as collaboration exchanges them: a
// tree that holds only what changed, each change under the chain of its
// ancestors (each ancestor with its name and, when it has one, its zqID).
//
// In a delta:
//  - an element with zqID X stands for the element X of the other tree,
//    wherever it is among its siblings; an element without one stands for
//    a sibling without zqID told by its key: its name, its "Name" attribute
//    when it has one (custom field definitions and the like), and its place
//    among the siblings of that name and "Name" (zqIndex, counted from 0;
//    absent means 0, which is how deltas without zqIndex always read);
//  - zqAfter="X" on an identified element puts it right after its identified
//    sibling X ("-": before every sibling): the order of identified
//    siblings (pages, individuals, families...) is the writer's and is
//    carried; elements appended at the end need no zqAfter;
//  - zqDeleted="N" removes the element; zqDeleted="T" empties its text (the
//    element stays);
//  - an attribute with an empty value removes the attribute (an empty
//    attribute and an absent one read the same to the document loader);
//  - text on an element replaces its text; an element without text leaves
//    the text alone;
//  - an element the other tree lacks is added whole after its last sibling.
// Siblings of one key keep their order (the later ones come after the
// earlier ones). What is a set: attributes, and elements of different keys
// without identity (properties, which the loader reads by name); their
// order among themselves and among identified siblings is not carried.
//
// Compute and Apply walk with their own stacks, never by recursion: a tree
// from the server may be as deep as the parser accepts. Apply checks the
// whole delta before it changes anything, so a refused delta leaves the
// target as it was.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/xml/XmlDocument.h"

class ErrorInfo;

// The largest delta text taken; a longer one is refused before it is
// parsed. A delta holds the changes since the last synchronisation, which
// even for the largest documents is a few megabytes; the whole data of a
// large document (the delta of a first download) stays well below this.
inline constexpr size_t kMaxDeltaBytes = size_t{64} << 20;

inline constexpr char kZqIndexAttribute[] = "zqIndex";
inline constexpr char kZqAfterAttribute[] = "zqAfter";
// The attribute that tells siblings without identity apart.
inline constexpr char kSiblingKeyAttribute[] = "Name";

// The key of an element without identity among its siblings, but for its
// place: its name and its "Name" attribute (exact = names compared as the
// diff does; else as the merge does, without regard to case).
std::string XmlSiblingKey(const XmlNode* element, bool exact = true);
// The place among namesakes a delta element names (zqIndex); 0 when none.
size_t XmlDeltaOrdinal(const XmlNode* delta) noexcept;
// True for the attributes a delta uses as marks (zqID, zqDeleted...).
bool IsXmlDeltaMark(const char* attributeName) noexcept;

class XmlTreeDiff {
 public:
  // Change kinds handed to Mark.
  enum Kind : int32_t {
    kValueChanged = 0,
    kAttributeChanged = 1,
    kRemoved = 2,
    kAttributeRemoved = 3,
    kAdded = 4,
    kAttributeAdded = 5,
  };

  XmlTreeDiff();
  ~XmlTreeDiff();
  XmlTreeDiff(const XmlTreeDiff&) = delete;
  XmlTreeDiff& operator=(const XmlTreeDiff&) = delete;

  // The delta that turns the old tree into the new one, into Output(). 0:
  // done (an Output() without children means the trees are equal); or an
  // error code with the reason in errors (roots of different names).
  // The trees' user words are used while comparing and restored after.
  uint32_t Compute(XmlNode* oldRoot, XmlNode* newRoot, ErrorInfo& errors);
  XmlDocument& Output() noexcept { return m_output; }
  bool IsEmpty() const noexcept { return !m_output.Root()->HasName(); }

  // Merges the delta into the target tree (the root of a live document).
  // 0, or an error code with its message in errors and the target unchanged:
  // the delta is deeper than the parser allows, its root is not the
  // target's, it removes the root or the document's Global element, it
  // names one zqID twice, or the target names one twice.
  static uint32_t Apply(XmlNode* targetRoot, const XmlNode* deltaRoot, ErrorInfo& errors);
  // The delta as text: refused by size (kMaxDeltaBytes) before parsing,
  // then parsed and applied. An empty text is no change. A text of several
  // deltas one after another (top-level elements) applies them in order,
  // all or none. The target must then be its document's root.
  static uint32_t ApplyText(XmlNode* targetRoot, const char* text, size_t length, ErrorInfo& errors);

  // The number of changes the last Compute wrote (for the logs).
  int32_t ChangeCount() const noexcept { return m_changes; }

 private:
  struct Frame;
  struct Action;
  void Plan(const XmlNode* oldFirst, const XmlNode* newFirst, std::vector<Action>& actions);
  void DiffAttributes(const XmlNode* oldElement, const XmlNode* newElement);
  // Writes one change: kinds 0, 2 and 4 for a child of the path's last
  // element; 1, 3 and 5 for an attribute of it (element is the attribute,
  // or the old attribute for 3).
  // ordinal: the element's place among its namesakes (kinds 2 and 4);
  // after: its new predecessor when an identified element moved (4).
  void Mark(const XmlNode* node, int32_t kind, int32_t ordinal = 0, const char* after = nullptr);
  void AddKey(XmlNode* out, const XmlNode* element, int32_t ordinal);
  XmlNode* EnsureChain();
  XmlNode* NewOutputNode(XmlNode* parent, const char* name, const char* value, bool attribute);
  void AppendChild(size_t frame, XmlNode* child);
  const char* OwnText(const char* text);

  XmlDocument m_output;
  std::vector<Frame> m_frames;
  int32_t m_changes = 0;
};
