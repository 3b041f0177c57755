#pragma once
// The connection between an individual and a family: a parent link (the
// individual is a parent of the family) or a child link (biological,
// adopted or foster). It is routed from the family's line (the family line
// for a parent, the children line for a child) through optional bend points
// to the individual, and drawn in a style that follows the link type.
//
// The first end of the connection is the individual, the second the family
// (the link knows which is which; the generic connection code only carries
// them). The individual is reached as a drawn node (CNodeObject): its
// position and size code are all the link needs of it.
//
// A link whose individual and family cannot be put on one page is kept and
// marked misplaced: the mark lives in the object (IsMisplaced), not in the
// stored flags word, so it never makes the link reload hidden; the next
// SetPage that finds a common page clears it.

#include <cstdint>

#include "document/drawn/LinkObject.h"
#include "foundation/text/TextBuffer.h"
#include "objects/lines/ColorValue.h"

class CFamily;
class CLinkCreation;
class CTwin;

enum : int32_t {
  kLinkTypeParent = 1,
  kLinkTypeBiological = 2,
  kLinkTypeAdopted = 3,
  kLinkTypeFoster = 4,
};
enum : uint32_t {
  kLinkOnColumn = 0x10000,
  kLinkAutoRoute = 0x20000,
  kLinkSolidLine = 0x80000,
};
// The flags-word bit of an inverted link (drawn with its selection feedback).
inline constexpr uint32_t kLinkInverted = kDrawLinkHighlight;
inline constexpr int32_t kPedigreeLinkZOrder = 105;
// Scratch bit the loader sets on links whose size comes from their ends.
inline constexpr uintptr_t kScratchTakeEndSize = 0x20000;
// The fix-up call after a document is loaded. Its integer value tells what
// the loader knows of the file: its connections are stored reversed (the
// document's compatibility flag), or it was written by a beta build before
// "2.b10". Either reverses the bend points, and both together reverse them
// once: a route is never turned back twice.
inline constexpr int32_t kPropLoadFixup = -10;
enum : int32_t {
  kFixupReversedConnections = 1,
  kFixupEarlyBeta = 2,
};

// Selection-spreading marks in the scratch words.
enum : uintptr_t {
  kSpreadReached = 0x20000,
  kSpreadSecond = 0x40000,
  kSpreadExcluded = 0x80000,
  kSpreadGenerationMask = 0xFF,
};
enum : uint32_t {
  kSpreadConnected = 0x20000,
  kSpreadUpward = 0x100000,
  kSpreadDownward = 0x200000,
  kSpreadParentGeneration = 0x400000,
  kSpreadChildGeneration = 0x800000,
  kSpreadFamilyOf = 0x1000000,
  kSpreadChildren = 0x2000000,
};

// What the linking tool asks of a link being drawn: it starts at an
// individual and looks for a family (or a link whose family it joins), or
// it starts at a family and looks for an individual; 0 when it has both
// ends or none.
enum : int32_t {
  kLinkingSeeksIndividual = -2,
  kLinkingSeeksFamily = -3,
};
// Dropping a link drawn from an individual on another individual forms a
// new family of the two (the view's command does it and answers whether it
// did); without one installed, individuals refuse such a link.
class CGlobal;
class CPedigreeLink;
using FamilyFormer = bool (*)(CGlobal& data, CPedigreeLink& link, CNodeObject& from, CNodeObject& to);
FamilyFormer SetFamilyFormer(FamilyFormer former);
// The individual's link-target test: it takes the end of a pedigree link,
// an emotional or a social relationship dropped on it (its hit test at the
// point is not 0) unless it is that link's own end, and a pedigree link
// only when the individual and the link's family are not linked already.
// A strong hit moves the point onto the individual.
int32_t IndividualLinkTargetTest(CNodeObject& individual, void* dragged, POINT& point);

// The default colour of a link type (used while the colour is 0).
ColorValue GetPedigreeDefaultColor(int32_t linkType);
// The patterned-line style of a link type: 1 adopted, 2 foster, else 0.
int32_t GetPedigreeLineStyle(int32_t linkType);

class CPedigreeLink : public CLinkObject {
 public:
  CPedigreeLink();
  ~CPedigreeLink() override;
  int32_t GetTypeCode() const override { return kTypePedigreeLink; }
  bool IsUnnumbered() const override { return true; }
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;
  bool IsValid() override;
  void MarkUnstoredProperties(UnstoredProperties& empty, uint32_t flags) override;

  void Draw(CDrawContext& dc) override;
  void Transform(const CScaleTransform&) override {}
  int32_t GetDefaultZOrder() const override { return kPedigreeLinkZOrder; }
  void DragHandle(int32_t& handle, POINT point, uint32_t flags) override;
  // Another link drawn from an individual may join this link's family when
  // dropped on its line.
  int32_t HitTestLinkTarget(void* linkTool, POINT& point) override;
  // The linking tool's step (the creation state of the link tool): the
  // free end follows the mouse and the target under it is highlighted; a
  // release over a target attaches the link (3, complete), elsewhere it
  // leaves a bend point.
  int32_t OnLinkDrag(int32_t step, void* creation) override;
  void AttachStart(CDrawObject& source) override;
  int32_t GetLinkingState() const noexcept;
  int32_t Settle(const PtrArray& list) override;
  int32_t SettleFlags(uint32_t mode) override;
  int32_t SetPage(int32_t pageIndex) override;
  void BuildContextMenu(IObjectMenu& menu) override;
  void GetToolTipText(TextBuffer& packedOut, void* view, int32_t x, int32_t y) override;
  void GetEndPoints(LinkEnds& out) override;
  // The English text of the link type ("Parent", "Biological Child", ...).
  const char* GetLinkTypeText() const noexcept;

  // --- ends
  void SetEnds(CNodeObject* individual, CFamily* family, int32_t linkType);
  // Also takes the individual's size code.
  void SetIndividual(CNodeObject* individual);
  void SetFamily(CFamily* family);
  // The family is going away: the link keeps nothing of it.
  void ForgetFamily() noexcept {
    m_family = nullptr;
    CLinkObject::SetEnds(m_individual, nullptr);
  }
  void SetLinkType(int32_t type) noexcept { m_linkType = type; }
  CNodeObject* GetIndividual() const noexcept { return m_individual; }
  CFamily* GetFamily() const noexcept { return m_family; }
  int32_t GetLinkType() const noexcept { return m_linkType; }
  bool IsParentLink() const noexcept { return m_linkType == kLinkTypeParent; }
  CDrawObject* GetOtherEnd(const CDrawObject* end) const noexcept;
  // The family of a biological child link / of an adopted or foster link,
  // unless the family's relation is unset below zero; else null.
  CFamily* GetChildFamily() const noexcept;
  CFamily* GetNonBiologicalFamily() const noexcept;
  // The other end when the given end is this link's and the link is (or is
  // not) a parent link; else null.
  CFamily* GetFamilyOfParent(const CDrawObject* individual) const noexcept;
  CFamily* GetFamilyOfChild(const CDrawObject* individual) const noexcept;
  CNodeObject* GetParentOfFamily(const CDrawObject* family) const noexcept;
  CNodeObject* GetChildOfFamily(const CDrawObject* family) const noexcept;
  // The twin bar the link hangs from (its start x is the bar's anchor x),
  // or null. Setting registers the link with the twin.
  CTwin* GetTwin() const noexcept { return m_twin; }
  void SetTwin(CTwin* twin);
  // The twin is going away: the link keeps nothing of it.
  void ForgetTwin() noexcept { m_twin = nullptr; }
  // The point of the route at ratio per mille of its length; the end point
  // for a ratio of 1000 or more or a route of fewer than two points.
  POINT GetPointAtFraction(int32_t ratio) const;

  uint32_t GetOptions() const noexcept { return m_options; }
  void SetOptions(uint32_t options) noexcept { m_options = options; }
  ColorValue GetColor() const noexcept { return m_color; }
  void SetColor(ColorValue c) noexcept { m_color = c; }
  ColorValue GetDrawColor() const noexcept { return m_color ? m_color : GetPedigreeDefaultColor(m_linkType); }
  TextBuffer& Comment() noexcept { return m_comment; }
  TextBuffer& AdoptionData() noexcept { return m_adoption; }

  // --- route
  int32_t GetStartX() const noexcept;
  // The x of the individual's column: the individual's x while the route is
  // automatic or has no bend points, else the first bend point's.
  int32_t GetColumnX() const noexcept;
  int32_t GetIndividualX() const noexcept;
  int32_t GetXAtY(int32_t y) const noexcept;
  int32_t GetLowestY() const noexcept;
  bool IsInverted() const noexcept;
  void UpdateInvertedMark() noexcept;
  void SetAutoRoute(int32_t x);
  void ClearAutoRoute() noexcept;
  int32_t GetDataLevel() const;
  bool IsMisplaced() const noexcept { return m_misplaced; }

 private:
  // Attaches the free end to the target of a release; false when refused.
  bool Attach(CDrawObject& target, CLinkCreation& state);
  int32_t FamilyLineY() const noexcept;
  void MoveIndividual(POINT to);

  uint32_t m_options = 0;
  ColorValue m_color = 0;
  int32_t m_linkType = 0;
  bool m_typeGiven = false;
  CNodeObject* m_individual = nullptr;
  CFamily* m_family = nullptr;
  CTwin* m_twin = nullptr;
  TextBuffer m_comment;
  TextBuffer m_adoption;
  PtrArrayOfArrays m_adoptionRefs;
  bool m_misplaced = false;
};

// Link arrays (the items are CPedigreeLink).
// By the individuals (birth date), then the start x, then the individual x.
void SortLinksByChild(PtrArray& links);
void SortLinksByColumn(PtrArray& links);
void GetLinksXRange(const PtrArray& links, int32_t& minX, int32_t& maxX);
int32_t GetLinksCenterX(const PtrArray& links);
