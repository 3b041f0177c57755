#pragma once
// Emotional and social relationships: connections between two diagram
// nodes along a free route. An emotional relationship shows the quality of
// a relationship between two individuals (or social entities) with one of
// 37 looks; a social relationship shows a social connection as a patterned
// line with optional arrows. Both are removed with either end.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/drawn/LinkObject.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/text/TextBuffer.h"
#include "objects/lines/ColorValue.h"

inline constexpr int32_t kEmotionalLinkCount = 37;  // looks 1-37; 0 draws plain
inline constexpr int32_t kSocialCaretaker = 90;
inline constexpr int32_t kRelationshipBoundsMargin = 15;
inline constexpr ColorValue kEmotionalGrey = 0x4404040;

// The default colour of a look (0 and unknown looks: grey).
ColorValue EmotionalLinkColor(int32_t type);
// 6 for the directed looks (drawn toward the second end), else 0.
int32_t GetArrowLength(int32_t type);
// The key of a look ("" for none).
const char* GetEmotionalLinkKey(int32_t type);

// The type menu: one command per look, 850 + the look's value, in the order
// the enumeration lists them.
inline constexpr int32_t kEmotionalLinkCommandBase = 850;
struct EmotionalLinkMenuItem {
  int32_t command = 0;
  std::string text;  // UTF-8, the dictionary text of the look's key
  bool enabled = true;
  bool checked = false;  // the look the relationship has now
};
// Appends the 37 looks to a menu; `current` is checked (0 or an unknown
// look checks none); with `enabled` false every item is shown disabled.
void FillEmotionalLinkMenu(std::vector<EmotionalLinkMenuItem>& menu, int32_t current, bool enabled = true);
std::vector<EmotionalLinkMenuItem> CreateEmotionalLinkMenu(int32_t current);
// The type list appended to a context menu, `current` checked.
void AddEmotionalLinkMenu(IObjectMenu& menu, int32_t current);
// The status-bar tip of a type-menu command: the look's "Tip" text, else
// its display text; "" for a command outside 851-887.
std::string ShowEmotionalLinkTip(int32_t command);
// The display text of a look (UTF-8) in the current language, from the
// dictionary; an unknown look is shown as its number, no look as "".
std::string GetEmotionalLinkText(int32_t type);

// The look of a type along a route at line weight w, in the type's colour.
void DrawEmotionalLink(IDrawDevice& dc, int32_t type, int32_t w, const POINT* points, int32_t count);
// The legend sample: the look at weight 2 along (x1, y) to (x2 - arrow
// length, y); the spiritual look moves 4 to the left.
void DrawEmotionalLinkSample(IDrawDevice& dc, int32_t type, int32_t x1, int32_t x2, int32_t y);
// Ellipses of radius r one diameter apart along each segment.
void DrawEllipseDotLine(IDrawDevice& dc, int32_t r, const POINT* points, int32_t count);

class CEmotionalRelationship : public CLinkObject {
 public:
  CEmotionalRelationship() { SetZOrder(115); }
  int32_t GetTypeCode() const override { return kTypeEmotionalRelationship; }
  bool IsUnnumbered() const override { return true; }
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;
  void Draw(CDrawContext& dc) override;
  int32_t GetDefaultZOrder() const override { return 115; }
  int32_t OnLinkDrag(int32_t step, void* creation) override;
  // The type list (commands 851 and up), the relationship's look checked.
  void BuildContextMenu(IObjectMenu& menu) override;
  void GetToolTipText(TextBuffer& packedOut, void* view, int32_t x, int32_t y) override;
  void ComputeBounds(RECT& out) override;

  // The emotional-relationship tool starts one at the node: its first end,
  // the tool's current type, the node's size.
  void SetStart(CDrawObject& node, int32_t toolType);

  int32_t GetLinkType() const noexcept { return m_type; }
  // The context menu's type list, the relationship's look checked.
  std::vector<EmotionalLinkMenuItem> GetTypeMenu() const { return CreateEmotionalLinkMenu(m_type); }
  // A command of the type list (851-887) gives the relationship that look;
  // false (and nothing changes) for any other command.
  bool ApplyTypeCommand(int32_t command);
  void SetLinkType(int32_t type) noexcept {
    m_type = type;
    InvalidateGeometry();
  }
  // The route the look is drawn along: the ends clipped at their nodes and,
  // for a directed look, cut back before the second end.
  std::vector<POINT> BuildRoute();

 private:
  int32_t m_type = 0;
  int32_t m_extra[2] = {0, 0};
  ColorValue m_color = 0;
  TextBuffer m_comment;  // item 0
  PtrArrayOfArrays m_references;
};

class CSocialRelationship : public CLinkObject {
 public:
  CSocialRelationship() { SetZOrder(80); }
  int32_t GetTypeCode() const override { return kTypeSocialRelationship; }
  bool IsUnnumbered() const override { return true; }
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;
  void Draw(CDrawContext& dc) override;
  int32_t GetDefaultZOrder() const override { return 80; }
  int32_t OnLinkDrag(int32_t step, void* creation) override;
  void BuildContextMenu(IObjectMenu& menu) override;
  void GetToolTipText(TextBuffer& packedOut, void* view, int32_t x, int32_t y) override;
  void ComputeBounds(RECT& out) override;

  // The style the social-relationship tool carries to the next one: the
  // three 8-bit fields as one word (pattern, begin arrow << 8, end arrow
  // << 16), the line colour and the size index.
  struct Style {
    uint32_t packed = 0;
    ColorValue lineColor = kColorExplicitBlack;
    int32_t sizeCode = 0;
  };
  Style GetStyle() const noexcept;
  // The social-relationship tool starts one at the node: the connection and
  // line colour it used last, its last width (the node's size when 0); the
  // "Caretaker of" command gives that preset; the link is drawn on top
  // while it is dragged out.
  struct ToolState {
    int32_t connection = 0;
    ColorValue lineColor = kColorExplicitBlack;
    int32_t lastWidth = 0;
    // The line's pattern and arrows (none by default).
    uint8_t pattern = 0;
    uint8_t arrowBegin = 0;
    uint8_t arrowEnd = 0;
  };
  void SetStart(CDrawObject& node, const ToolState& tool, int32_t command);
  // The line colour, for the document's palette of used colours.
  void AddUsedColors(std::vector<ColorValue>& used) const;

  // The "Caretaker of" preset: arrow at the end, green.
  void MakeCaretaker();
  int32_t GetConnection() const noexcept { return m_connection; }
  int32_t GetPattern() const noexcept { return m_pattern; }
  int32_t GetArrowBegin() const noexcept { return m_arrowBegin; }
  int32_t GetArrowEnd() const noexcept { return m_arrowEnd; }
  ColorValue GetLineColor() const noexcept { return m_lineColor; }

 private:
  uint8_t m_pattern = 0;
  uint8_t m_arrowBegin = 0;
  uint8_t m_arrowEnd = 0;
  int32_t m_connection = 0;
  ColorValue m_lineColor = kColorExplicitBlack;
  int32_t m_extra = 0;
  TextBuffer m_comment;
  PtrArrayOfArrays m_references;
};

inline constexpr int32_t kMenuPartSocialRelationship = 11;
inline constexpr int32_t kCommandNewCaretaker = 891;

class CGlobal;
class IDocumentView;
// A new emotional relationship of a type between two nodes, as thin as the
// thinner end, its bounds computed; not yet in any document.
std::unique_ptr<CEmotionalRelationship> MakeEmotionalRelationship(CDrawObject* first, CDrawObject* second,
                                                                  int32_t type);
// The same, added to the data object (onto the view's page, one undo step);
// the data object owns it.
CEmotionalRelationship* CreateEmotionalRelationship(CGlobal& global, IDocumentView* view, CDrawObject* first,
                                                    CDrawObject* second, int32_t type);
