#pragma once
// The family-tree kinds answering for one another inside a document: an
// individual finds its families (as a parent or as a child, with the link
// type) through the pedigree links of its document, and the data object's
// relative selection walks the same links one step at a time.
//
// An individual does not keep its links; the links and families of its
// document do. A person's families are those of every appearance of the
// person (each appearance is linked on its own page); a step of the
// relative selection follows only the links of the object itself, so a
// selection stays with the objects drawn together.

#include <memory>

#include "foundation/containers/PtrArray.h"

class CDrawObject;
class CGlobal;

// One step of the relative selection from an individual or a family (see
// KinshipFunc): up from an individual, the families it is a child of; up
// from a family, its partners; down the other way round. The pedigree links
// walked go to connections. Other kinds have no kin.
void CollectImmediateKin(CDrawObject& from, bool towardsAncestors, PtrArray& kin, PtrArray& connections);

// Installs the person-family seam of the individuals and the kinship step
// of the data object. The application calls it once where the model
// starts; tests call it too (it may be called again).
void InstallFamilyTreeSeams();

// While a table lives, code on this thread that reads the whole document
// (a search of every value, a check of the whole tree) finds a person's
// links in a table made once, instead of walking every family of the
// document for each question. The table serves only while the document's
// change counter stays where it was: after any change the walk answers
// again, so an edit under a table is never answered from old links.
class ScopedPersonLinkTable {
 public:
  explicit ScopedPersonLinkTable(CGlobal& global);
  ~ScopedPersonLinkTable();
  ScopedPersonLinkTable(const ScopedPersonLinkTable&) = delete;
  ScopedPersonLinkTable& operator=(const ScopedPersonLinkTable&) = delete;

  struct Table;

 private:
  std::unique_ptr<Table> m_table;
  Table* m_previous;
};
