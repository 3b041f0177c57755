#pragma once
// Building families on a diagram page from what the user selected: a
// family and a mate for an individual, children hung under a family,
// parents over an individual, the first content of a new document, and a
// child link drawn from one individual onto another. Only geometry and
// model work lives here; the questions and dialogs belong to the commands
// that call it.
//
// Coordinates: an individual's position is the centre of its symbol, a
// family's is its line's reference point; y grows downwards, so parents lie
// above their family line and children below it. S is the half-size of a
// symbol of the size code in use (SymbolSizeFromCode); every position is
// snapped to the grid.
//
// A builder makes objects without adding them to the document: they are
// collected in Created() and go in together (one insertion) at Commit, so a
// command that gives up before Commit leaves the document as it was. The
// existing objects the builder moves are noted with the document's history
// before they change, so an open transaction records them.

#include <cstdint>
#include <vector>

#include "foundation/containers/PtrArray.h"
#include "platform/WinTypes.h"

class CDrawObject;
class CFamily;
class CGlobal;
class CIndividual;
class CNodeObject;
class CPedigreeLink;
class IDocumentView;
class IRuntimeObject;
class IUndoView;

// A selection sorted for the family commands: the first two individuals
// (the man first, then the woman, whenever the genders allow it), the first
// family, and how many other objects there are (pedigree links do not
// count). `individuals` counts every individual seen.
struct CoupleSelection {
  CIndividual* father = nullptr;
  CIndividual* mother = nullptr;
  CFamily* family = nullptr;
  int32_t others = 0;
  int32_t individuals = 0;
  // The Family Wizard accepts no other object, at most two individuals, and
  // not a family together with an individual.
  bool SuitsWizard() const noexcept {
    return others == 0 && individuals <= 2 && !(family && (father || mother));
  }
};
CoupleSelection SortSelectionIntoCouple(const PtrArray& selection);

// The families the individual is a parent of (parent links), or a child of
// (child links of any type; `types` gets each link's type), in the order of
// the document's drawn objects.
void FamiliesAsParent(CGlobal& data, const CNodeObject& individual, PtrArray& out);
void FamiliesAsChild(CGlobal& data, const CNodeObject& individual, PtrArray& out, std::vector<int32_t>* types);
// The families both individuals are parents of.
void SharedFamilies(CGlobal& data, const CNodeObject& first, const CNodeObject& second, PtrArray& out);
// True when the individual already has parents and none of its parent
// families is an adoptive or foster one: adding parents then has to ask
// whether the new ones adopt.
bool NewParentsNeedAdoptionQuestion(CGlobal& data, const CNodeObject& individual);
// The half-width of an individual as children placement counts it: half
// its drawn width, never less than S.
int32_t HalfWidthOf(const CNodeObject& individual);
// The smallest width of a family line for a size code: 4 * snap(4 * S + 12).
int32_t MinimumFamilyWidth(int32_t sizeCode);

// Where a new family for an individual goes: its line from left to right at
// y, the size code, and the mate's place and gender.
struct FamilyPlan {
  int32_t sizeCode = 0;
  int32_t left = 0;
  int32_t right = 0;
  int32_t y = 0;
  POINT mate{0, 0};
  int32_t mateGender = 0;
};

class CFamilyBuilder {
 public:
  // New objects go to the page.
  CFamilyBuilder(CGlobal& data, int32_t page);
  CFamilyBuilder(const CFamilyBuilder&) = delete;
  CFamilyBuilder& operator=(const CFamilyBuilder&) = delete;
  // Objects made and never committed are deleted.
  ~CFamilyBuilder();

  // The new objects, in the order they were made.
  const PtrArray& Created() const noexcept { return m_created; }
  CGlobal& Data() const noexcept { return m_data; }

  // New objects of the builder (not yet in the document).
  CIndividual* NewIndividual(int32_t gender, int32_t sizeCode, int32_t x, int32_t y);
  // A family line from left to right at y, its reference point at the left.
  CFamily* NewFamily(int32_t sizeCode, int32_t left, int32_t right, int32_t y);
  CPedigreeLink* NewLink(CNodeObject& individual, CFamily& family, int32_t linkType, int32_t sizeCode);

  // The place of a new family for the individual (see below); nothing is
  // made.
  FamilyPlan PlanFamilyFor(const CIndividual& individual, int32_t minimumWidth, const CIndividual* otherMate) const;
  // A new family for the individual: with a new mate of the other gender
  // beside its existing families, or between it and `otherMate` when given.
  // The family line is at least `minimumWidth` long. Null only without an
  // individual.
  CFamily* CreateFamilyForIndividual(CIndividual& individual, int32_t minimumWidth, CIndividual* otherMate);
  // The children (individuals, new or not) hung under the family by new
  // biological links, left to right after the children already there, or
  // from the cursor when it lies on the family's children line away from
  // the children.
  void PlaceChildren(CFamily& family, const PtrArray& children, const POINT* cursor);
  // A father, a mother and their family over the individual, joined to it
  // by a child link of the type (biological or adopted). Returns the
  // family.
  CFamily* AddParents(CIndividual& child, int32_t childLinkType);

  // A created object (and the created links that end at it) is deleted.
  void Discard(IRuntimeObject* object);

  // The created objects enter the document as one insertion (inside the
  // caller's transaction when one is open).
  void Commit(IUndoView* view);

 private:
  void NoteChange(CDrawObject* object);

  CGlobal& m_data;
  int32_t m_page;
  PtrArray m_created;
};

// The first content of a new, untouched document: a man at (-300, 100), his
// parents over him, and a green label behind them, as one undo step.
// Returns the man.
CIndividual* CreateFirstContent(CGlobal& data, IDocumentView* view);

// A child link drawn from one individual (the child) onto another (the
// parent): the parent's one family takes the child, or a new family with a
// new mate does when the parent has none. A parent of several families is
// refused with a warning naming it and the count. The link becomes a
// biological child link of the family. Runs inside the link's own undo
// step; this is the document's family former.
bool FormFamilyFromLink(CGlobal& data, CPedigreeLink& link, CNodeObject& from, CNodeObject& to);
