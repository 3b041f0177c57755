#pragma once
// Selecting by relationship: from the objects a user selected on a page,
// the objects related to them on that page (their parents, children,
// mates, siblings, ancestors, descendants, a number of generations around
// them, everything joined to them) or everything else of the page.
//
// The walk follows the pedigree links one step at a time (the kinship
// step of the data object) and visits each object once, so a tree whose
// links go round (a cousin marriage, a person who is their own ancestor
// through a mistake in the data) ends like any other.

#include <cstdint>

#include "foundation/containers/PtrArray.h"

class CGlobal;

// The kinds of relational selection (one at a time; the low byte is a
// number of generations around the selection).
enum : uint32_t {
  kSelectRelGenerationsMask = 0xFF,
  kSelectRelInvert = 0x10000,               // the page's objects that are not selected
  kSelectRelConnected = 0x20000,            // everything joined to the selection, at any distance
  kSelectRelAncestorsWithLinks = 0x40000,   // ancestors, then every link between selected objects
  kSelectRelDescendantsWithLinks = 0x80000,
  kSelectRelAncestors = 0x100000,           // with the families and links between them
  kSelectRelDescendants = 0x200000,
  kSelectRelParents = 0x400000,             // individuals only, one generation
  kSelectRelChildren = 0x800000,
  kSelectRelMates = 0x1000000,
  kSelectRelSiblings = 0x2000000,
};

// The new selection for `selection` on the page: the objects selected and
// those the kind adds (Invert: only those not selected). Objects of other
// pages are neither walked from nor added. Order: the selection's own
// objects first, then the new ones as they were reached.
void SelectRelational(CGlobal& data, int32_t page, uint32_t kind, const PtrArray& selection, PtrArray& out);
