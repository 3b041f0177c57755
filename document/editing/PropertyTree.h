#pragma once
// The property tree of a document: every object's stored properties as an
// element tree of dotted names, for comparing two states of a document
// (collaboration). Under the root (named "Zarquel" when it has no name of
// its own), each object is an element named by its collection's singular
// element with one element per part of each property's dotted name
// ("A.B.C" gives A, B and C); a property written as an attribute in the
// document text comes first among its siblings. Properties given as lists
// of references write nothing (the referred objects carry their own
// properties), and a sub-object's properties go under the object's own
// element with the same path.

#include <cstdint>

class CGlobal;
class CCollection;
class IRuntimeObject;
class XmlDocument;
struct XmlNode;

class CPropertyTreeBuilder {
 public:
  // flags: those of GetProperty; bit 0x200000 also makes missing zqIDs.
  CPropertyTreeBuilder(CGlobal& data, uint32_t flags);
  ~CPropertyTreeBuilder();
  CPropertyTreeBuilder(const CPropertyTreeBuilder&) = delete;
  CPropertyTreeBuilder& operator=(const CPropertyTreeBuilder&) = delete;

  // Builds into the document's root (what it held stays).
  void Build(XmlDocument& tree);
  uint32_t GetFlags() const noexcept { return m_flags; }

  // The builder running on this thread, or null.
  static CPropertyTreeBuilder* Active() noexcept;

 private:
  void AddObject(XmlDocument& tree, XmlNode* node, IRuntimeObject& object, const CCollection& collection,
                 int32_t depth);

  CGlobal& m_data;
  uint32_t m_flags;
  CPropertyTreeBuilder* m_previous;
};

void BuildPropertyTree(CGlobal& data, XmlDocument& tree, uint32_t flags);
// The same with the zqIDs made where missing.
void BuildPropertyTreeWithIds(CGlobal& data, XmlDocument& tree);
