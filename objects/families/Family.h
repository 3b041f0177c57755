#pragma once
// A family on a diagram page: the horizontal line that joins two partners
// (its reference point is the position, its ends lie at x + left and
// x + right), the relation drawn on it (colour, line pattern, house glyph,
// slashes and crosses), and below it an optional children line joined to the
// family line by a connector, from which the children's pedigree links hang.
// The children line exists only while its y lies below the family line's.
//
// The relation status string (text item 2, "Relationships") is a run of
// entries, each a letter and a position along the line from its left end:
// 'd' divorce, 'm' divorce and reconciliation, 'r' separation and
// reconciliation, 's' separation. A position may carry a decimal fraction;
// every reader takes "digits[.digits]" as one position (a first fraction
// digit of 5-9 rounds up), so entry numbers agree between drawing, hit
// testing and menus; positions the family writes itself are whole numbers.
//
// The individuals at the ends of the links are reached only as drawn nodes
// (CNodeObject): the family needs their positions and, for sorting children,
// their birth dates by property.

#include <cstdint>
#include <string>
#include <vector>

#include "document/drawn/BitmapStrip.h"
#include "document/drawn/DrawObject.h"
#include "document/drawn/PointList.h"
#include "foundation/drawing/Geometry.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/text/TextBuffer.h"
#include "objects/lines/ColorValue.h"

class CPedigreeLink;
class PatternPen;

// The application's display-flags word (the view installs it): bit 0x2000
// draws the traditional forms (kind 27 black, kind 15 without its house,
// adopted children as a doubled line).
inline constexpr uint32_t kAppDisplayTraditional = 0x2000;
uint32_t GetAppDisplayFlags();
uint32_t SetAppDisplayFlags(uint32_t flags);

enum : uint32_t {
  kFamilyRelationMask = 0x1F,
  kFamilyLineShift = 12,
  kFamilyLineMask = 0xF000,
  kFamilySolidLine = 0x40000,
  kFamilyIsLabel = 0x80000000,
};
// The end-of-family codes (enumeration "FamilyLine").
enum : int32_t {
  kFamilyLineNone = 0,
  kFamilyLineNoMoreChildren = 1,
  kFamilyLinePossiblyMore = 2,
  kFamilyLineToComplete = 3,
};
// Mark codes of the status letters.
enum : int32_t {
  kMarkDivorceReconciled = -7,  // 'm'
  kMarkDivorce = -8,            // 'd'
  kMarkSeparationReconciled = -9,  // 'r'
  kMarkSeparation = -10,        // 's'
};
inline constexpr int32_t kStatusPositionLimit = 1000000;
inline constexpr int32_t kFamilyZOrder = 135;
inline constexpr int32_t kFamilyIcon = 814;
inline constexpr int32_t kFamilyIconChildren = 817;
inline constexpr int32_t kFamilyIconUnions = 818;
// HitTestPoint flag: hand the icon under the point to the status bar.
inline constexpr uint32_t kHitIconTip = 2;
// Display-option bit (third word of the drawing context): show the small
// markers (a family whose partners also appear on another page gets a red
// square over its line).
inline constexpr uint32_t kDisplayShowMarkers = 0x80000000;

struct RelationStyle {
  COLORREF colour;
  int32_t pattern;
  bool house;
  int32_t marks;  // the mark drawn at the middle: a status mark code, 0 none, 1 "\", 2 "/", 3 "///", 4 X
};
// The row of a relation kind 0-31.
const RelationStyle& GetRelationStyle(int32_t kind);

// One entry of a status string.
struct StatusEntry {
  char letter;
  int32_t position;  // rounded as drawing rounds; -1 when the entry has no digits
};
std::vector<StatusEntry> ParseStatusEntries(const char* text);
// The mark code of a letter, or 0.
int32_t StatusLetterMark(char letter);

// The relation marks of a kind (or of a status mark code) centred between x1
// and x2 on the line at y, for a size code.
void DrawRelationMarks(IDrawDevice& dc, int32_t kind, int32_t x1, int32_t x2, int32_t y, int32_t size);
// A whole sample of a relation for the legend.
void DrawFamilyRelation(IDrawDevice& dc, int32_t kind, int32_t x1, int32_t x2, int32_t y);

// The family makes union records on demand (the old flat marriage
// properties, a wedding date of the old file format); the data object
// installs the function that takes a new record into the document, which
// then owns it. Without one no record is made and those properties are not
// handled.
class CUnion;
using UnionRecordSink = bool (*)(CGlobal* owner, CUnion* record);
UnionRecordSink SetUnionRecordSink(UnionRecordSink sink);

// Arranging the families of one line while a family is moved: the group is
// the moved family and the candidates at its y that share an individual
// with it through their links. Each family of the group then spans its
// parents (a single parent: from its x to 100 right of it; none: the line
// stays), overlaps are removed in the order of the left ends, and each
// family's links and children line are brought up to date. The candidates
// are the families of the page (the selection tool gives them).
class CFamily;
void ArrangeFamilyLine(CFamily& moved, const PtrArray& candidates);

// The relation kind written to and read from the old file format.
int32_t RelationKindTo1x(int32_t kind);
int32_t RelationKindFrom1x(int32_t code);

class CFamily : public CNodeObject {
 public:
  CFamily();
  ~CFamily() override;
  int32_t GetTypeCode() const override { return kTypeFamily; }
  IRuntimeObject* QueryKind(int32_t kind) override;
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;
  bool IsValid() override { return true; }
  void MarkUnstoredProperties(UnstoredProperties& empty, uint32_t flags) override;

  void MoveBy(int32_t dx, int32_t dy) override;
  void UpdateLayout(CDrawContext& dc) override;
  void DrawBackground(CDrawContext&) override {}
  void Draw(CDrawContext& dc) override;
  void SnapToGrid() override;
  int32_t GetDefaultZOrder() const override { return kFamilyZOrder; }
  int32_t HitTestPoint(int32_t x, int32_t y, uint32_t flags) override;
  bool GetHandlePoint(POINT& out, int32_t handle) override;
  void DragHandle(int32_t& handle, POINT point, uint32_t flags) override;
  void DrawSelection(IDrawDevice& dc) override;
  // A pedigree link being drawn from an individual that is not yet linked
  // to this family may end on it; the point moves onto the line it would
  // hang from (the children line for a child link when there is one).
  int32_t HitTestLinkTarget(void* linkTool, POINT& point) override;

  // --- relation and geometry
  int32_t GetRelationType() const noexcept { return static_cast<int32_t>(m_familyFlags & kFamilyRelationMask); }
  // 0-31; other values change nothing.
  void SetRelationType(int32_t kind) noexcept;
  int32_t GetFamilyLineCode() const noexcept {
    return static_cast<int32_t>((m_familyFlags & kFamilyLineMask) >> kFamilyLineShift);
  }
  void SetFamilyLineCode(int32_t code) noexcept;
  uint32_t GetFamilyFlags() const noexcept { return m_familyFlags; }
  // right = w / 2, left = w / 2 - w.
  void SetWidth(int32_t width) noexcept;
  int32_t GetLeft() const noexcept { return m_left; }
  int32_t GetRight() const noexcept { return m_right; }
  // The ends of the lines, worked out in 64 bits: a file may place a family
  // anywhere in the coordinate range, and an end beyond it stops at its edge.
  int32_t GetLeftEnd() const noexcept { return ClampToInt32(int64_t{m_position.x} + m_left); }
  int32_t GetRightEnd() const noexcept { return ClampToInt32(int64_t{m_position.x} + m_right); }
  bool HasChildLine() const noexcept { return m_childPoint.y > m_position.y; }
  POINT GetChildPoint() const noexcept { return m_childPoint; }
  void SetChildLine(POINT point, int32_t left, int32_t right) noexcept;
  int32_t GetChildLeft() const noexcept { return m_childLeft; }
  int32_t GetChildRight() const noexcept { return m_childRight; }
  int32_t GetChildLeftEnd() const noexcept { return ClampToInt32(int64_t{m_childPoint.x} + m_childLeft); }
  int32_t GetChildRightEnd() const noexcept { return ClampToInt32(int64_t{m_childPoint.x} + m_childRight); }
  // The y the child links start from: the children line's when there is
  // one, else the family line's.
  int32_t GetChildLineY() const noexcept { return HasChildLine() ? m_childPoint.y : m_position.y; }
  PointList& Connector() noexcept { return m_connector; }
  ColorValue GetLineColor() const noexcept { return m_lineColor; }
  void SetLineColor(ColorValue c) noexcept { m_lineColor = c; }
  ColorValue GetLabelColor() const noexcept { return m_labelColor; }
  ColorValue GetLabelFill() const noexcept { return m_labelFill; }
  // The colour the line is drawn in (the kind's when automatic).
  ColorValue GetDrawColor() const noexcept;

  // --- texts
  TextBuffer& FamilyTexts() noexcept { return m_familyTexts; }
  void SetDisplayText(const char* packed);
  const char* GetStatusString() const;
  void SetStatusString(const char* text);
  void AddStatusEntry(int32_t markCode, int32_t position);
  void NormalizeStatusEntries();
  void SetStatusEntryPosition(int32_t n, int32_t position);
  // -1 when there is no such entry or it has no digits.
  int32_t GetStatusEntryPosition(int32_t n) const;

  // --- links
  const PtrArray& GetLinks() const noexcept { return m_links; }
  // The husband or the wife among the parents, or null.
  CNodeObject* GetPartner(bool wife) const;
  void AddLink(CPedigreeLink* link);
  void RemoveLink(CPedigreeLink* link);
  // Parents: the individuals of parent links, the left one first;
  // children: the individuals of the other links, sorted by the explicit
  // children order (unlisted ones after all listed), then the birth date,
  // then x (or, when not by position, the order of the links: an order
  // that stays the same wherever the children are moved).
  void GetParents(std::vector<CNodeObject*>& out) const;
  void GetChildren(std::vector<CNodeObject*>& out, bool byPosition = true) const;
  // Which of two children comes first by the explicit order, then by birth
  // (negative: a, positive: b, 0: neither, whatever their places).
  int CompareChildren(CNodeObject* a, CNodeObject* b) const;
  void GetSortedChildren(std::vector<CNodeObject*>& out) const { GetChildren(out); }
  // The last of the sorted children, or null.
  CNodeObject* GetLastChild() const;
  // The husband and the wife among the parents: a parent of the gender,
  // else the parent on that side (left for the husband) when it is not of
  // the other gender; null when none fits.
  CNodeObject* GetSpouse(bool wife) const;
  // The family has a partner that also appears on another page.
  bool HasHyperlink() const;
  CPedigreeLink* FindPedigreeLinkOfChild(const CNodeObject* child) const;
  const PtrArray& GetUnions() const noexcept { return m_unions; }
  PtrArray& Unions() noexcept { return m_unions; }
  // The first union of a type (0: of any type), made on demand when asked
  // and a record sink is installed; null otherwise.
  CUnion* FindUnion(int32_t type, bool create);
  // The first union with a date, else the first union; null without one.
  CUnion* FindDatedUnion() const;
  // The ends of the family line and of the children line, for tree building
  // and automatic layout: left end, right end, children line left and right
  // (the family line's ends again without a children line).
  void GetAnchorPoints(POINT out[4]) const noexcept;
  void SetAnchorPoints(const POINT in[4]) noexcept;
  // Sets both ends of the family line, keeping the reference point.
  void SetLineEnds(int32_t leftEnd, int32_t rightEnd) noexcept;
  // After the line was arranged: links refreshed, the children line spread
  // over the children, the reference point kept over the children point.
  void UpdateAfterArrange(bool firstOfGroup, bool lastOfGroup);
  // The explicit children order (individuals).
  PtrArray& ChildrenOrder() noexcept { return m_childrenOrder; }

  // The hit code of a point (see the handle codes in the source).
  int32_t FindHitCode(int32_t x, int32_t y);
  // The icons shown in icon mode (the drawn-object bit 29): the family's
  // own icon above its right end and, on a line at least 100 long, two more
  // under it.
  std::vector<IconItem> GetIconList() const;
  SIZE GetLabelSize() const noexcept { return m_labelSize; }
  // While highlighted as a link target: whether the link would hang from the
  // children line (the linking tool says so).
  void SetLinkTargetOnChildren(bool on) noexcept { m_linkTargetOnChildren = on; }
  RECT GetLabelRect() const noexcept;

 private:
  void SerializeLines(CObjectArchive& archive);
  void ComputeBounds();
  // The record of the old file format (after the node part).
  void SerializeOld(CObjectArchive& archive);
  int32_t LabelRaise() const noexcept;
  // The x the label is centred on and the middle of the children line.
  int32_t LabelX() const noexcept;
  int32_t ChildMiddle() const noexcept;
  void DrawLines(IDrawDevice& dc, PatternPen& pen, int32_t gap);
  uint32_t LinkMemberByReference(const PropertyValue& value, int32_t linkType);

  uint32_t m_familyFlags = 0;
  ColorValue m_lineColor = 0;
  ColorValue m_labelColor = kColorExplicitBlack;
  ColorValue m_labelFill = 0xFFFFFF;
  int32_t m_left = -80;
  int32_t m_right = 80;
  POINT m_childPoint{0, 0};
  int32_t m_childLeft = 0;
  int32_t m_childRight = 0;
  PointList m_connector;
  TextBuffer m_familyTexts;
  PtrArray m_links;
  PtrArray m_unions;
  PtrArray m_childrenOrder;
  SIZE m_labelSize{0, 0};
  RECT m_endMarkArea{0, 0, 0, 0};
  bool m_linkTargetOnChildren = false;
  std::string m_pendingWedding;  // of an old file, until the document is read
};
