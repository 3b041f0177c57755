/*
 * Builds families, individuals and pedigree links on a diagram page, and answers which families an
 * individual belongs to. Membership is not stored with the individual: it is found by scanning the
 * document's drawn links. The builder works in two stages: its New functions make objects and
 * collect them in a created list, then Commit hands that list to the document as one insertion.
 * Until Commit the builder owns them, and its destructor deletes whatever is left. Objects that
 * existed before are noted in the undo history instead. Distances are multiples of the symbol's
 * half-size, so layouts scale with the size code.
 */
#include "objects/families/FamilyBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "document/Global.h"
#include "document/drawn/BoxObject.h"
#include "document/drawn/DrawObject.h"
#include "document/pages/GridGeometry.h"
#include "document/values/PropertyValue.h"
#include "foundation/drawing/SymbolSize.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "objects/annotations/Labels.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"

namespace {

// The type code is checked before the downcast because selections and object lists mix kinds; a
// null item or another kind gives null.
CIndividual* AsPerson(void* item) {
  auto* object = static_cast<IRuntimeObject*>(item);
  if (!object || object->GetTypeCode() != kTypeIndividual) return nullptr;
  return static_cast<CIndividual*>(object);
}

CPedigreeLink* AsLink(void* item) {
  auto* object = static_cast<IRuntimeObject*>(item);
  return object && object->GetTypeCode() == kTypePedigreeLink ? static_cast<CPedigreeLink*>(object) : nullptr;
}

int32_t HalfSize(int32_t sizeCode) { return SymbolSizeFromCode(sizeCode); }

// The parents of a family as its links name them.
void ParentsOf(const CFamily& family, std::vector<CNodeObject*>& out) {
  // Cleared here so that a caller can reuse one vector over several families. Links without an
  // individual are left out.
  out.clear();
  for (void* item : family.GetLinks()) {
    auto* link = static_cast<CPedigreeLink*>(item);
    if (link && link->IsParentLink() && link->GetIndividual()) out.push_back(link->GetIndividual());
  }
}

// Every pedigree link of the document that ends at the individual.
template <typename Visit>
void ForEachLinkOf(CGlobal& data, const CNodeObject& individual, Visit visit) {
  // Walks the whole drawn-object list on every call. Links without a family are passed over, so
  // visitors use GetFamily() without a null check.
  for (void* item : data.DrawnObjects()) {
    CPedigreeLink* link = AsLink(item);
    if (link && link->GetIndividual() == &individual && link->GetFamily()) visit(*link);
  }
}

// "<NoName>" never names anyone in a question: the empty name reads empty.
std::string NameOf(const CNodeObject& individual) {
  if (individual.GetTypeCode() != kTypeIndividual) return std::string();
  return static_cast<const CIndividual&>(individual).GetDisplayName();
}

}  // namespace

// The first two individuals fill the two places in selection order, before genders are looked at.
// A third one counts twice: three selected individuals give individuals 3 and others 1. A second
// family counts among the others too. A woman selected alone comes back as mother with father
// null.
CoupleSelection SortSelectionIntoCouple(const PtrArray& selection) {
  CoupleSelection couple;
  for (void* item : selection) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (!object) continue;
    const int32_t type = object->GetTypeCode();
    // Links are ignored rather than counted as others, so selecting a couple together with its
    // lines still reads as a plain couple.
    if (type == kTypePedigreeLink) continue;
    if (CIndividual* person = AsPerson(item)) {
      ++couple.individuals;
      if (!couple.father) couple.father = person;
      else if (!couple.mother) couple.mother = person;
      else ++couple.others;
      continue;
    }
    if (type == kTypeFamily && !couple.family) {
      couple.family = static_cast<CFamily*>(object);
      continue;
    }
    ++couple.others;
  }
  // The man first, then the woman, as far as the genders allow.
  if (couple.father && couple.father->GetGender() != kGenderMale) std::swap(couple.father, couple.mother);
  if (couple.mother && couple.mother->GetGender() != kGenderFemale) std::swap(couple.father, couple.mother);
  // One individual alone stands where its gender puts it.
  if (couple.father && !couple.mother && couple.father->GetGender() == kGenderFemale)
    std::swap(couple.father, couple.mother);
  return couple;
}

// Adds to out without clearing it. A family reached through two parent links is listed once.
void FamiliesAsParent(CGlobal& data, const CNodeObject& individual, PtrArray& out) {
  ForEachLinkOf(data, individual, [&](CPedigreeLink& link) {
    if (link.IsParentLink()) out.AddUnique(link.GetFamily());
  });
}

// types runs parallel to out only when out starts empty, since a type is pushed just when its
// family is added. With two child links to one family, the first link met decides the type.
void FamiliesAsChild(CGlobal& data, const CNodeObject& individual, PtrArray& out, std::vector<int32_t>* types) {
  ForEachLinkOf(data, individual, [&](CPedigreeLink& link) {
    if (link.IsParentLink() || out.Find(link.GetFamily()) >= 0) return;
    out.Add(link.GetFamily());
    if (types) types->push_back(link.GetLinkType());
  });
}

// The result keeps the order of the first individual's families.
void SharedFamilies(CGlobal& data, const CNodeObject& first, const CNodeObject& second, PtrArray& out) {
  PtrArray mine, theirs;
  FamiliesAsParent(data, first, mine);
  FamiliesAsParent(data, second, theirs);
  for (void* family : mine)
    if (theirs.Find(family) >= 0) out.Add(family);
}

// True only when the individual already is a child somewhere and none of those ties settles the
// matter. A single link of a type above biological, to a family that is not a label, is enough to
// answer false.
bool NewParentsNeedAdoptionQuestion(CGlobal& data, const CNodeObject& individual) {
  PtrArray families;
  std::vector<int32_t> types;
  FamiliesAsChild(data, individual, families, &types);
  if (families.IsEmpty()) return false;
  for (size_t i = 0; i < types.size(); ++i) {
    const auto* family = static_cast<const CFamily*>(families.GetAt(static_cast<int32_t>(i)));
    if (types[i] > kLinkTypeBiological && !(family->GetFamilyFlags() & kFamilyIsLabel)) return false;
  }
  return true;
}

// Bounds can be wider than the symbol, and then they decide. Where they are narrower or still
// empty, the symbol's half-size is the least returned.
int32_t HalfWidthOf(const CNodeObject& individual) {
  const RECT& bounds = individual.GetBounds();
  return std::max(HalfSize(individual.GetSizeCode()), (bounds.right - bounds.left) / 2);
}

// Snapping comes before the multiplication, so a half and a quarter of the width stay on the grid
// as well. With a half-size of 20 the quarter is 92 before snapping; if the grid keeps 92, the
// width is 368.
int32_t MinimumFamilyWidth(int32_t sizeCode) { return 4 * SnapToGrid(4 * HalfSize(sizeCode) + 12); }

// ---------------------------------------------------------------------------

CFamilyBuilder::CFamilyBuilder(CGlobal& data, int32_t page) : m_data(data), m_page(page) {}

// After Commit the created list is empty and nothing is deleted here; without Commit the whole
// construction is dropped.
CFamilyBuilder::~CFamilyBuilder() {
  // Links first: they leave their families' lists as they go.
  PtrArray links, others;
  for (void* item : m_created) (AsLink(item) ? links : others).Add(item);
  for (void* item : links) delete static_cast<IRuntimeObject*>(item);
  for (void* item : others) delete static_cast<IRuntimeObject*>(item);
}

// Objects from this builder are skipped because Commit records them as insertions. Call it before
// altering an object, as PlaceChildren does.
void CFamilyBuilder::NoteChange(CDrawObject* object) {
  if (object && m_created.Find(object) < 0) m_data.History().NoteChange(object);
}

// A size code of 0 keeps the size the document gave the new individual. MoveBy takes an offset,
// hence the subtraction of the current place.
CIndividual* CFamilyBuilder::NewIndividual(int32_t gender, int32_t sizeCode, int32_t x, int32_t y) {
  CIndividual* person = m_data.NewIndividual();
  person->SetGender(gender);
  if (sizeCode > 0) person->SetSizeCode(sizeCode);
  person->MoveBy(x - person->GetX(), y - person->GetY());
  person->SetPageIndex(m_page);
  m_created.Add(person);
  return person;
}

// The reference point lands on the left end: left 100 and right 500 give position 100 with offsets
// 0 and 400. The move must precede SetLineEnds, because moving afterwards would shift the ends.
CFamily* CFamilyBuilder::NewFamily(int32_t sizeCode, int32_t left, int32_t right, int32_t y) {
  auto* family = new CFamily;
  family->SetOwnerDocument(&m_data);
  if (sizeCode > 0) family->SetSizeCode(sizeCode);
  family->MoveBy(left - family->GetX(), y - family->GetY());
  family->SetLineEnds(left, right);
  family->SetPageIndex(m_page);
  m_created.Add(family);
  return family;
}

// Both ends must outlive the link, which is why the destructor deletes links before individuals
// and families.
CPedigreeLink* CFamilyBuilder::NewLink(CNodeObject& individual, CFamily& family, int32_t linkType, int32_t sizeCode) {
  auto* link = new CPedigreeLink;
  link->SetOwnerDocument(&m_data);
  link->SetEnds(&individual, &family, linkType);
  if (sizeCode > 0) link->SetSizeCode(sizeCode);
  link->SetPageIndex(m_page);
  m_created.Add(link);
  return link;
}

// Only computes; nothing is created or moved. A male mate goes to the left and a female one to the
// right, and an individual of unknown gender gets a female mate.
FamilyPlan CFamilyBuilder::PlanFamilyFor(const CIndividual& individual, int32_t minimumWidth,
                                         const CIndividual* otherMate) const {
  FamilyPlan plan;
  plan.mateGender = individual.GetGender() == kGenderFemale ? kGenderMale : kGenderFemale;
  plan.sizeCode = individual.GetSizeCode();
  const int32_t lineY = SnapToGrid(individual.GetY() + 7 * HalfSize(plan.sizeCode));
  // Beside the families the individual already has: the farthest of their
  // parents on the mate's side is where the new family starts.
  int32_t startX = individual.GetX();
  const bool mateIsMale = plan.mateGender == kGenderMale;
  PtrArray families;
  FamiliesAsParent(m_data, individual, families);
  std::vector<CNodeObject*> parents;
  // A man at x 100 whose wife stands at 400 gets startX 400, so the next family runs right from
  // the wife. The size code then follows that farthest parent, while lineY keeps the individual's
  // own size.
  for (void* item : families) {
    ParentsOf(*static_cast<CFamily*>(item), parents);
    for (CNodeObject* parent : parents) {
      if (mateIsMale ? parent->GetX() < startX : parent->GetX() > startX) {
        startX = parent->GetX();
        plan.sizeCode = parent->GetSizeCode();
      }
    }
  }
  const int32_t width = std::max(minimumWidth, MinimumFamilyWidth(plan.sizeCode));
  plan.y = lineY;
  // With a given mate the line spans exactly the two partners, and neither startX nor the minimum
  // width has a say.
  if (otherMate) {
    plan.left = std::min(individual.GetX(), otherMate->GetX());
    plan.right = std::max(individual.GetX(), otherMate->GetX());
    // Below both partners.
    plan.y = std::max(lineY, SnapToGrid(otherMate->GetY() + 7 * HalfSize(plan.sizeCode)));
    plan.mate = otherMate->GetPosition();
  } else if (mateIsMale) {
    plan.right = startX;
    plan.left = startX - width;
    plan.mate = {plan.left, individual.GetY()};
  } else {
    plan.left = startX;
    plan.right = startX + width;
    plan.mate = {plan.right, individual.GetY()};
  }
  return plan;
}

// A given mate is linked where it stands; otherwise one is created at the planned place. The
// returned family belongs to the builder until Commit.
CFamily* CFamilyBuilder::CreateFamilyForIndividual(CIndividual& individual, int32_t minimumWidth,
                                                   CIndividual* otherMate) {
  const FamilyPlan plan = PlanFamilyFor(individual, minimumWidth, otherMate);
  CIndividual* mate = otherMate ? otherMate : NewIndividual(plan.mateGender, plan.sizeCode, plan.mate.x, plan.mate.y);
  CFamily* family = NewFamily(plan.sizeCode, plan.left, plan.right, plan.y);
  NewLink(individual, *family, kLinkTypeParent, plan.sizeCode);
  NewLink(*mate, *family, kLinkTypeParent, plan.sizeCode);
  return family;
}

void CFamilyBuilder::Discard(IRuntimeObject* object) {
  const int32_t at = m_created.Find(object);
  // An object that is not in the created list, for instance once Commit has emptied it, is left
  // alone.
  if (at < 0) return;
  // Its links go with it.
  PtrArray gone;
  // The links are gathered in a separate list because removing entries from m_created while
  // walking it would upset the loop.
  gone.Add(object);
  for (void* item : m_created) {
    CPedigreeLink* link = AsLink(item);
    if (link && (link->GetIndividual() == object || link->GetFamily() == object)) gone.Add(link);
  }
  for (void* item : gone) m_created.RemoveAt(m_created.Find(item));
  for (void* item : gone)
    if (AsLink(item)) delete static_cast<IRuntimeObject*>(item);
  for (void* item : gone)
    if (item == object) delete static_cast<IRuntimeObject*>(item);
}

// Sets the children side by side, 6 half-sizes below the family line, and links each one. During
// the loop x is the left edge of the next free slot, not a centre.
void CFamilyBuilder::PlaceChildren(CFamily& family, const PtrArray& children, const POINT* cursor) {
  if (children.IsEmpty()) return;
  const int32_t sizeCode = family.GetSizeCode();
  const int32_t s = HalfSize(sizeCode);
  const int32_t lineY = family.GetY() + 6 * s;
  const int32_t left = family.GetLeftEnd(), right = family.GetRightEnd();
  // Past the children already hanging between the anchors.
  int32_t x = left;
  std::vector<int32_t> existing;
  for (void* item : family.GetLinks()) {
    auto* link = static_cast<CPedigreeLink*>(item);
    CNodeObject* child = link ? link->GetIndividual() : nullptr;
    // Children about to be placed are passed over, as their present positions are going to change.
    if (!child || link->IsParentLink() || children.Find(child) >= 0) continue;
    existing.push_back(child->GetX());
    // With half-size 20 and a left end at 0, a child at 100 with half-width 30 moves x to 150.
    // Children outside the line's ends do not push x, but they still count in the cursor test.
    if (child->GetX() >= left && child->GetX() <= right) x = std::max(x, child->GetX() + HalfWidthOf(*child) + s);
  }
  // A cursor on the children line, clear of the children there, places the
  // first new child under it.
  bool atCursor = false;
  if (cursor && std::abs(cursor->y - lineY) <= kSegmentHitTolerance) {
    atCursor = std::none_of(existing.begin(), existing.end(), [&](int32_t cx) { return std::abs(cx - cursor->x) <= 5; });
    if (atCursor) x = cursor->x;
  }
  for (void* item : children) {
    CIndividual* child = AsPerson(item);
    if (!child) continue;
    NoteChange(child);
    const int32_t half = HalfWidthOf(*child);
    // A cursor gives the centre directly, whereas a slot gives the left edge and needs the
    // half-width added. Only the first child uses the cursor; the rest follow to its right.
    const int32_t cx = atCursor ? SnapToGrid(x) : SnapToGrid(x + half);
    atCursor = false;
    child->MoveBy(cx - child->GetX(), lineY - child->GetY());
    NewLink(*child, family, kLinkTypeBiological, sizeCode);
    // The line grows to the right only, and the right end is read afresh for each child, so it
    // finishes at or beyond the last one placed.
    if (cx > family.GetRightEnd()) {
      NoteChange(&family);
      family.SetLineEnds(family.GetLeftEnd(), cx);
    }
    // The next child's slot starts a symbol's half-size clear of this one.
    x = cx + half + s;
  }
}

// Puts a new family with two new parents above the child. If the child already hangs from other
// families, the new one goes beside them and its link gets a bend.
CFamily* CFamilyBuilder::AddParents(CIndividual& child, int32_t childLinkType) {
  const int32_t sizeCode = child.GetSizeCode();
  const int32_t s = HalfSize(sizeCode);
  const int32_t lineY = child.GetY() - 6 * s;
  const int32_t half = SnapToGrid(6 * s);
  PtrArray others;
  FamiliesAsChild(m_data, child, others, nullptr);
  int32_t x = child.GetX();
  bool bend = false;
  if (!others.IsEmpty()) {
    int32_t leftmost = INT32_MAX, rightmost = INT32_MIN;
    for (void* item : others) {
      auto* family = static_cast<CFamily*>(item);
      leftmost = std::min(leftmost, family->GetLeftEnd());
      rightmost = std::max(rightmost, family->GetRightEnd());
    }
    const int32_t gap = 2 * half;
    // The nearer outer end wins, and a tie goes left. With half 120, other families spanning 200
    // to 400 and the child at 300, x becomes -40; the new line runs from -160 to 80, 120 clear of
    // its neighbour.
    x = std::abs(child.GetX() - leftmost) <= std::abs(rightmost - child.GetX()) ? leftmost - gap : rightmost + gap;
    bend = true;
  }
  CFamily* family = NewFamily(sizeCode, x - half, x + half, lineY);
  // The reference point stands over the family's middle, where the
  // children's connector hangs.
  family->MoveBy(x - family->GetX(), 0);
  // The move carried both ends along by half the width, so they are set again around the new
  // reference point.
  family->SetLineEnds(x - half, x + half);
  // The same 7 half-sizes between partners and line that PlanFamilyFor uses.
  const int32_t parentsY = lineY - SnapToGrid(7 * s);
  CIndividual* father = NewIndividual(kGenderMale, sizeCode, x - half, parentsY);
  CIndividual* mother = NewIndividual(kGenderFemale, sizeCode, x + half, parentsY);
  NewLink(*father, *family, kLinkTypeParent, sizeCode);
  NewLink(*mother, *family, kLinkTypeParent, sizeCode);
  CPedigreeLink* link = NewLink(child, *family, childLinkType, sizeCode);
  // Places the route's bend under the new family's middle, two half-sizes above the child, so the
  // sideways stretch passes over the symbol.
  if (bend) link->Points().Append(x, child.GetY() - 2 * s);
  return family;
}

// The created list is emptied before recording, so the destructor no longer deletes objects that
// now belong to the document. A second call with nothing new does nothing.
void CFamilyBuilder::Commit(IUndoView* view) {
  if (m_created.IsEmpty()) return;
  PtrArray objects;
  objects.Append(m_created);
  m_created.RemoveAll();
  m_data.RecordInsertedObjects(objects, view);
  for (void* item : objects) static_cast<CDrawObject*>(item)->InvalidateGeometry();
}

// ---------------------------------------------------------------------------

CIndividual* CreateFirstContent(CGlobal& data, IDocumentView* view) {
  IUndoView* undo = view ? view->GetUndoView() : nullptr;
  const int32_t page = view ? view->GetCurrentPage() : 0;
  UndoHistory& history = data.History();
  // The builder's objects and the label are recorded by two separate insertions; the surrounding
  // transaction makes them one undo step.
  history.BeginTransaction(u"New", 0);
  CFamilyBuilder builder(data, page);
  CIndividual* man = builder.NewIndividual(kGenderMale, 0, -300, 100);
  builder.AddParents(*man, kLinkTypeBiological);
  auto* label = new CLabel;
  label->SetOwnerDocument(&data);
  label->SetRect({-180, -90, 620, 260});
  // The label says where to begin; a pack without the text leaves it empty.
  if (const char* hint = GetDictionaryText("Messages", "txtFirstContentLabel")) {
    TextBuffer text;
    AppendPackedUtf8(text, hint);
    label->SetText(text.CStr());
  }
  PropertyValue fill;
  fill.SetColor(0x97FD97);
  label->SetProperty(kPropBoxFillColor, fill, 0);
  label->SetPageIndex(page);
  builder.Commit(undo);
  // The label was not made through the builder, so Commit does not cover it and it needs its own
  // insertion.
  PtrArray one;
  one.Add(label);
  data.RecordInsertedObjects(one, undo);
  history.EndTransaction(undo);
  return man;
}

// Turns a link dropped on an individual into a child link to that individual's family, making the
// family when there is none. False means the link was left unchanged: the target is no individual,
// is the starting one, or is a parent in several families.
bool FormFamilyFromLink(CGlobal& data, CPedigreeLink& link, CNodeObject& from, CNodeObject& to) {
  if (to.GetTypeCode() != kTypeIndividual || &from == &to) return false;
  auto& parent = static_cast<CIndividual&>(to);
  PtrArray families;
  FamiliesAsParent(data, parent, families);
  if (families.GetCount() > 1) {
    // Appended piece by piece: GCC 12 at -O3 takes "'" + a temporary for an
    // overlapping copy (a false -Wrestrict).
    std::string text = "'";
    text += NameOf(parent);
    text += "' is a parent in ";
    text += std::to_string(families.GetCount());
    text += " families. Link the child to one of the families instead.";
    AppMessageBox(MB_ICONWARNING | MB_OK, Utf8ToU16(text));
    return false;
  }
  IDocumentView* view = data.GetActiveView();
  IUndoView* undo = view ? view->GetUndoView() : nullptr;
  CFamily* family = families.IsEmpty() ? nullptr : static_cast<CFamily*>(families.GetAt(0));
  if (!family) {
    CFamilyBuilder builder(data, parent.GetPageIndex());
    family = builder.CreateFamilyForIndividual(parent, 0, nullptr);
    // Commit must come before the builder leaves this block; otherwise its destructor would delete
    // the family that is used below.
    builder.Commit(undo);
  } else {
    // Noted before SetEnds ties the link to it. A family just created needs no note, being
    // recorded as an insertion.
    data.History().NoteChange(family);
  }
  // The linking tool takes the free end's point off the route once the drop
  // succeeded, so the route starts with a stand-in for it.
  PointList& points = link.Points();
  points.RemoveAll();
  points.Append(from.GetX(), from.GetY());
  link.SetEnds(&from, family, kLinkTypeBiological);
  POINT anchors[4];
  family->GetAnchorPoints(anchors);
  // Anchors 2 and 3 are the ends of the children line, or of the family line without one. A child
  // outside them gets a bend: ends 100 and 500 at y 200 with the child at (700, 400) give the
  // point (300, 300).
  if (from.GetX() < anchors[2].x || from.GetX() > anchors[3].x)
    points.Append((anchors[2].x + anchors[3].x) / 2, (anchors[2].y + from.GetY()) / 2);
  // The route was edited directly through its point list, so the bounds are worked out after the
  // last point is in.
  link.UpdateBounds();
  return true;
}
