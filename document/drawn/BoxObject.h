#pragma once
// Box objects: a rectangle with text, colours, a border and an optional
// picture, the base of labels and social entities. The position is the
// box's left and top; right and bottom complete the rectangle.
//
// Text flags: bits 0-3 border width as a size code (0: the object's size),
// bits 4-5 horizontal alignment (0x10 left, 0x20 right, else centred),
// bits 6-7 vertical alignment (0x40 top, 0x80 bottom, else centred).
// The text list holds item 0 the text and item 1 the comment (the data tip).
//
// Resizing keeps the rectangle normalised: an edge dragged past the
// opposite one swaps roles with it and the handle becomes the mirrored one.
// A box never becomes narrower or lower than kBoxMinimumSize, so its eight
// handles stay apart and it can always be grabbed again.

#include <cstdint>

#include "document/drawn/DrawObject.h"
#include "foundation/text/TextBuffer.h"

enum : int32_t {
  kPropBoxText = 50,
  kPropBoxTextDisplay = 51,
  kPropBoxTextDimension = 52,
  kPropBoxSlack = 53,
  kPropBoxWidth = 54,
  kPropBoxHeight = 55,
  kPropBoxTextColor = 56,
  kPropBoxFillColor = 57,
  kPropBoxBorderColor = 58,
  kPropBoxDrawOutline = 59,
  kPropBoxPadding = 60,
  kPropBoxAlignH = 61,
  kPropBoxAlignV = 62,
  kPropBoxBorderPattern = 63,
  kPropBoxBorderWidth = 64,
  kPropBoxComment = 65,
  kPropBoxClassTexts = 66,
};

enum : uint8_t {
  kBoxBorderWidthMask = 0x0F,
  kBoxAlignLeft = 0x10,
  kBoxAlignRight = 0x20,
  kBoxAlignHMask = 0x30,
  kBoxAlignTop = 0x40,
  kBoxAlignBottom = 0x80,
  kBoxAlignVMask = 0xC0,
};
inline constexpr int32_t kBoxMinimumSize = 10;
inline constexpr int32_t kBoxSmallArea = 6001;
inline constexpr int32_t kBoxDefaultPadding = 10;

// What boxes need of their pictures; the picture cache installs it at
// start-up, before any worker draws. Without it a picture is one that
// cannot be drawn (the box shows the red cross) and has no placement.
struct BoxPictureHooks {
  // 1 hit, 0 miss, -1 the image has no placement.
  int32_t (*hitTest)(IRuntimeObject* picture, const RECT& inner, int32_t x, int32_t y) = nullptr;
  // False when the image is in an error state or cannot be drawn.
  bool (*draw)(IRuntimeObject* picture, CDrawContext& dc, const RECT& inner) = nullptr;
  // The image's width and height; false when unknown.
  bool (*size)(IRuntimeObject* picture, int32_t& width, int32_t& height) = nullptr;
};
BoxPictureHooks SetBoxPictureHooks(BoxPictureHooks hooks);

// Text layout of boxes waits until drawing while this (per thread) switch is
// off; the display code turns it off while it changes many boxes at once.
bool SetBoxLayoutSwitch(bool on);

class CBoxObject : public CNodeObject {
 public:
  enum Style { kStyleLabel = 0, kStyleSocialEntity = 1 };
  explicit CBoxObject(Style style = kStyleLabel);
  ~CBoxObject() override;
  IRuntimeObject* QueryKind(int32_t kind) override;
  // Labels carry no ID number; the social entity (a box too) does.
  bool IsUnnumbered() const override { return true; }
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;

  void MoveBy(int32_t dx, int32_t dy) override;
  void UpdateLayout(CDrawContext& dc) override;
  void Draw(CDrawContext& dc) override;
  int32_t HitTestRect(const RECT& rect) override;
  int32_t HitTestPoint(int32_t x, int32_t y, uint32_t flags) override;
  bool GetHandlePoint(POINT& out, int32_t handle) override;
  void DragHandle(int32_t& handle, POINT point, uint32_t flags) override;
  void BuildContextMenu(IObjectMenu& menu) override;
  void GetToolTipText(TextBuffer& packedOut, void* view, int32_t x, int32_t y) override;

  RECT GetRect() const noexcept { return {m_position.x, m_position.y, m_right, m_bottom}; }
  // Box rectangle := rect; bounds := the normalised rectangle.
  void SetRect(const RECT& rect);
  void SetRectXYWH(int32_t x, int32_t y, int32_t w, int32_t h) { SetRect({x, y, x + w, y + h}); }
  void SetRectCentredTop(int32_t x, int32_t y, int32_t w, int32_t h);
  void SetRectCentredBottom(int32_t x, int32_t y, int32_t w, int32_t h);
  void SetRectLeftMiddle(int32_t x, int32_t y, int32_t w, int32_t h);
  void SetRectTopLeft(int32_t x, int32_t y, int32_t right, int32_t bottom);
  // The rectangle shrunk by the padding; false when empty.
  bool InnerRect(RECT& out) const;
  // Where the laid-out text goes inside the inner rectangle.
  bool TextRect(RECT& out) const;
  bool HasPicture() const { return GetPrimaryPicture() != nullptr || GetFirstPicture() != nullptr; }
  // right := left + text width + 2 x padding + 4, bottom := top + text
  // height + 2 x padding (measured on the device).
  void FitToText(IDrawDevice& dc);
  // Keeps the picture's aspect ratio inside the inner rectangle; nothing
  // when the picture's size is unknown or zero.
  void FitToPicture();
  void StyleAsPlainText();
  void StyleWithBorder();
  void SetColours(uint32_t fill, uint32_t border);
  // The plain text style, 100 x 100 from the left top, the picture primary.
  void StyleAsPictureBox(IRuntimeObject* picture);
  // Text from the dictionary, pale yellow fill, black border, size 11 and
  // z-order 40; with widen at least the text width + 40 wide.
  void StyleAsLegendTitle(IDrawDevice& dc, uint32_t messageId, bool widen);
  // Fill and border transparent.
  void SetTextNoColours(const char* packed);
  // "%d %s" when count > 0, transparent colours, left-middle at (x, y) with
  // the text's width + 10; returns the right edge.
  int32_t MakeCountLabel(IDrawDevice& dc, int32_t x, int32_t y, int32_t h, const char* utf8, int32_t count);
  // The width of a text in the font of the object's size.
  int32_t TextWidth(IDrawDevice& dc, const char* packed);

  const char* GetText() const;
  void SetText(const char* packed);
  const char* GetComment() const;
  uint32_t GetTextColor() const noexcept { return m_textColor; }
  uint32_t GetFillColor() const noexcept { return m_fillColor; }
  uint32_t GetBorderColor() const noexcept { return m_borderColor; }
  uint8_t GetTextFlags() const noexcept { return m_textFlags; }
  int32_t GetPadding() const noexcept { return m_padding; }
  bool GetOutline() const noexcept { return (m_outline & 1) != 0; }
  const TextBuffer& GetLayout() const noexcept { return m_layout; }
  // The drawing format of the alignment bits (DrawTextLayout flags).
  uint32_t GetTextFormat() const noexcept;

 protected:
  void InvalidateText() noexcept { m_flags &= ~kDrawLayoutValid; }
  int32_t BorderSizeCode() const noexcept {
    return (m_textFlags & kBoxBorderWidthMask) ? (m_textFlags & kBoxBorderWidthMask) : GetSizeCode();
  }
  void LayoutText(IDrawDevice& dc);

  int32_t m_right = 0;
  int32_t m_bottom = 0;
  uint8_t m_borderPattern = 0;
  uint8_t m_textFlags = 0;
  uint8_t m_padding = kBoxDefaultPadding;
  uint8_t m_outline = 0;
  uint32_t m_textColor = 0;
  uint32_t m_fillColor = 0;
  uint32_t m_borderColor = 0;
  TextBuffer m_texts;   // item 0 text, item 1 comment
  TextBuffer m_text2;   // carried
  TextBuffer m_layout;  // the measured layout
};
