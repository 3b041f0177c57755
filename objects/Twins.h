#pragma once
// Twins, triplets and more: the bar that joins the child pedigree links of
// siblings born together. The links of those siblings hang from the bar
// instead of from the family's children line.
//
// The bar lies between the family's children line (y = c) and the lowest
// point e of its links, at a height given per mille (the ratio, 500 at
// birth, kept within 50..1000 by the layout): y = c + (e - c) x ratio /
// 1000, reaching from the leftmost to the rightmost link at that height.
// Its anchor (handle 50) is the point (x, c); the links' start x is the
// anchor's x.
//
// A twin knows its links the way a family does: each link that names the
// twin registers with it (CPedigreeLink::SetTwin, and on reading), and a
// twin that goes away first makes its links forget it.

#include <cstdint>
#include <string>
#include <vector>

#include "document/DrawObject.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/text/TextBuffer.h"
#include "objects/ColorValue.h"

class CFamily;
class CPedigreeLink;

enum : int32_t {
  kTwinFraternal = 1,
  kTwinIdentical = 2,
  kTwinUnknown = 3,
};
inline constexpr uint32_t kTwinTypeMask = 0xFF;
inline constexpr uint32_t kTwinSolidLine = 0x80000;
inline constexpr int32_t kTwinZOrder = 140;
inline constexpr int32_t kTwinRatioDefault = 500;
inline constexpr int32_t kTwinRatioMin = 50;
inline constexpr int32_t kTwinRatioMax = 1000;
inline constexpr int32_t kTwinHandleAnchor = 50;
inline constexpr int32_t kTwinHandleBarBase = 100;
// The view's menu part of a twin, and the commands of its types.
inline constexpr int32_t kMenuPartTwin = 12;
inline constexpr int32_t kCommandTwinIdentical = 825;
inline constexpr int32_t kCommandTwinFraternal = 826;
inline constexpr int32_t kCommandTwinUnknown = 827;
// Cursors of the anchor and of the bar.
inline constexpr int32_t kCursorTwinAnchor = kCursorSizeWE;
inline constexpr int32_t kCursorTwinBar = kCursorSizeNS;

enum : int32_t {
  kTwinPropX = 31,
  kTwinPropPositionX = 32,
  kTwinPropMultiples = 50,
  kTwinPropType = 51,
  kTwinPropFamily = 53,
  kTwinPropSiblings = 54,
  kTwinPropColor = 55,
  kTwinPropSolidLine = 56,
  kTwinPropRatio = 57,
  kTwinPropComment = 58,
  kTwinPropFamilyName = 60,
  kTwinPropIndividuals = 61,
  kTwinPropTypeAlias = 62,
};

// The count word of a number of twins: "Twin?", "Single Twin?", "Twins",
// "Triplets", ... "Octuplets", then "Multiple Births".
const char* GetTwinCountText(int32_t count);

struct TwinMenuItem {
  int32_t command = 0;
  int32_t type = 0;
  bool checked = false;
};
// The twin type a menu command sets, 0 for another command.
int32_t TwinTypeOfCommand(int32_t command);

class CTwin final : public CDrawObject {
 public:
  CTwin();
  ~CTwin() override;
  int32_t GetTypeCode() const override { return kTypeTwin; }
  const char* GetIdPrefix() const override { return "twin"; }
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;
  // The family and at least two links present and none of them being
  // removed.
  bool IsValid() override;

  void MoveBy(int32_t dx, int32_t dy) override;
  void UpdateLayout(CDrawContext& dc) override;
  void Draw(CDrawContext& dc) override;
  void SnapToGrid() override;
  int32_t GetDefaultZOrder() const override { return kTwinZOrder; }
  int32_t HitTestRect(const RECT& rect) override;
  int32_t HitTestPoint(int32_t x, int32_t y, uint32_t flags) override;
  int32_t GetHandleCursor(int32_t handle, uint32_t flags) override;
  bool GetHandlePoint(POINT& out, int32_t handle) override;
  void DragHandle(int32_t& handle, POINT point, uint32_t flags) override;
  void DrawSelection(IDrawDevice& dc) override;
  int32_t Settle(const PtrArray& list) override;
  int32_t SettleFlags(uint32_t mode) override;
  void BuildContextMenu(IObjectMenu& menu) override;
  void GetToolTipText(TextBuffer& packedOut, void* view, int32_t x, int32_t y) override;
  // Placed on the family's page when every twin lies there; else marked
  // misplaced (0).
  int32_t SetPage(int32_t pageIndex) override;

  // --- fields
  int32_t GetTwinType() const noexcept { return static_cast<int32_t>(m_typeWord & kTwinTypeMask); }
  // 0-255; false (nothing changed) for any other value.
  bool SetTwinType(int32_t type) noexcept;
  bool IsSolidLine() const noexcept { return (m_typeWord & kTwinSolidLine) != 0; }
  int32_t GetX() const noexcept { return m_x; }
  void SetX(int32_t x) noexcept;
  int32_t GetRatio() const noexcept { return m_ratio; }
  void SetRatio(int32_t ratio) noexcept;
  ColorValue GetColor() const noexcept { return m_color; }
  void SetColor(ColorValue c) noexcept { m_color = c; }
  CFamily* GetFamily() const noexcept { return m_family; }
  void SetFamily(CFamily* family) noexcept;
  TextBuffer& Comment() noexcept { return m_comment; }
  bool IsMisplaced() const noexcept { return m_misplaced; }

  // The colour the bar is drawn in: its own, else the type's default.
  ColorValue GetDrawColor() const noexcept { return m_color ? m_color : GetDefaultColor(GetTwinType()); }
  static ColorValue GetDefaultColor(int32_t type) noexcept;
  // The patterned-line style of the bar.
  int32_t GetLineStyle() const noexcept;
  // "Fraternal", "Identical", "Unknown" or "".
  const char* GetTypeText() const noexcept;
  std::vector<TwinMenuItem> GetTypeMenu() const;

  // --- links and twins
  // The pedigree links that hang from this twin, in the order they came.
  void GetLinkList(PtrArray& out) const;
  // The twins (the links' individuals), sorted as children are.
  void GetSiblings(PtrArray& out) const;
  int32_t GetTwinCount() const;
  // Called by the links.
  void AddLink(CPedigreeLink* link);
  void RemoveLink(CPedigreeLink* link);
  // The anchor's x becomes the middle of the twins' x range.
  void CenterOnTwins();

  // --- the bar
  // The family's children line y (0 without a family).
  int32_t GetChildLineY() const noexcept;
  // The bar's points (none when it cannot be made). With a drag point the
  // ratio is taken from the point's y instead and nothing is returned.
  void GetBarPoints(std::vector<POINT>& out, const POINT* dragPoint = nullptr);
  // The range the bar moves in: the children line and the links' lowest
  // point; false when there is no such range.
  bool GetBarY(int32_t& low, int32_t& high) const;

 private:
  // The lowest point the bar may reach, or false when the links do not
  // reach below the children line (the bar is then made from each link's
  // own route).
  enum class Lowest { kNone, kFound, kPerLink };
  Lowest FindLowest(int32_t& e) const;
  void GetLinksOnPage(std::vector<CPedigreeLink*>& out) const;

  uint32_t m_typeWord = 0;
  int32_t m_x = 0;
  int32_t m_ratio = kTwinRatioDefault;
  ColorValue m_color = 0;
  CFamily* m_family = nullptr;
  TextBuffer m_comment;
  PtrArrayOfArrays m_refs;
  PtrArray m_links;  // not stored: the links say which twin they hang from
  bool m_misplaced = false;
};

// Centres every twin of the list on its twins.
void CenterTwinsOfList(const PtrArray& list);
// Every link of the list hangs from the twin (null: from none).
void SetTwinOfLinks(const PtrArray& links, CTwin* twin);
// Links sorted by their children (birth, then x), then by their start x,
// then by the individuals' x.
void SortLinksByChild(PtrArray& links);
// The point of the link's route at ratio per mille of its length; the end
// point for a ratio of 1000 or more or a route of fewer than two points.
POINT GetPointAtFraction(const CPedigreeLink& link, int32_t ratio);
// Whether the selection may become twins: its individuals (through the link
// that makes each a child) and child links all of one family, more than
// `count` of them, and at most one twin among them.
bool CanSelectionBeTwins(const PtrArray& selection, int32_t count);
