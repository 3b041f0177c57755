#pragma once
// Deltas between two document trees, as collaboration exchanges them: a
// tree that holds only what changed, each change under the chain of its
// ancestors (each ancestor with its name and, when it has one, its zqID).
//
// In a delta:
//  - an element with zqID X stands for the element X of the other tree,
//    wherever it is among its siblings; an element without one stands for
//    the first sibling of its name that has no zqID;
//  - zqDeleted="N" removes the element; zqDeleted="T" empties its text (the
//    element stays);
//  - an attribute with an empty value removes the attribute (an empty
//    attribute and an absent one read the same to the document loader);
//  - text on an element replaces its text; an element without text leaves
//    the text alone;
//  - an element the other tree lacks is added whole after its last sibling.
// Sibling order among objects is not part of the data (a reordered list
// gives no change); neither is attribute order.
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
  void PlanUnordered(const XmlNode* oldRest, const XmlNode* newRest, std::vector<Action>& actions);
  void DiffAttributes(const XmlNode* oldElement, const XmlNode* newElement);
  // Writes one change: kinds 0, 2 and 4 for a child of the path's last
  // element; 1, 3 and 5 for an attribute of it (element is the attribute,
  // or the old attribute for 3).
  void Mark(const XmlNode* node, int32_t kind);
  XmlNode* EnsureChain();
  XmlNode* NewOutputNode(XmlNode* parent, const char* name, const char* value, bool attribute);
  void AppendChild(size_t frame, XmlNode* child);
  const char* OwnText(const char* text);

  XmlDocument m_output;
  std::vector<Frame> m_frames;
  int32_t m_changes = 0;
};
