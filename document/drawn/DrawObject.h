#pragma once
// The drawn objects: everything placed on a diagram page (individuals,
// families, links, labels, shapes, symbols, households, twins) derives from
// CDrawObject, a CZarqObject with a flags word and a bounding rectangle.
// CNodeObject adds a position, CBoxObject (BoxObject.h) a rectangle with
// text, colours, border and picture, CLinkObject (LinkObject.h) a
// connection between two drawn objects along a point list. Page drawing,
// the view and its mouse tools drive drawn objects only through the
// operations declared here.
//
// The flags word:
//   bits 0-3    size code (7 at birth; the symbol-size codes)
//   bits 4-11   z-order (20-200 through the property; the class default at
//               birth)
//   bits 12-21  page index (the diagram page the object lies on)
//   bit 22      hidden (lies on no page; a link whose ends cannot share a
//               page is hidden rather than lost)
//   bit 23      hidden by type (the view's show/hide of a kind; never stored)
//   bit 24      bounds valid, bit 25 text layout valid: cleared by changes,
//               recomputed by the next UpdateLayout (drawing runs it first)
//   bit 27      link-target highlight
//   bit 28      selected
//   bit 29      free for the classes' drawing
// Only bits 0-22 are stored: a selected object loads unselected and with
// its layout to be made.
//
// Rectangles are the drawing device's: right and bottom exclusive.

#include <cstdint>

#include "document/base/KindCodes.h"
#include "document/base/RuntimeObject.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/drawing/Geometry.h"
#include "foundation/drawing/ScaleTransform.h"
#include "platform/WinTypes.h"

enum : uint32_t {
  kDrawSizeMask = 0xF,
  kDrawZOrderShift = 4,
  kDrawZOrderMask = 0xFF0,
  kDrawPageShift = 12,
  kDrawPageMask = 0x3FF000,  // the page index alone (counts compare this)
  kDrawHidden = 0x400000,
  kDrawHiddenByType = 0x800000,
  // The page test: page bits together with both hidden bits, so a hidden
  // object lies on no page at all.
  kDrawPageTestMask = 0xFFF000,
  kDrawBoundsValid = 0x1000000,
  kDrawLayoutValid = 0x2000000,
  kDrawGeometryValid = kDrawBoundsValid | kDrawLayoutValid,
  kDrawLinkHighlight = 0x8000000,
  kDrawSelected = 0x10000000,
  kDrawClassBit = 0x20000000,
  kDrawHighMarks = 0xF0000000,  // transient marks, bits 28-31
  kDrawStoredMask = 0x7FFFFF,   // bits 0-22
  kDrawFlagsAtBirth = 7,
};
inline constexpr int32_t kZOrderMin = 20;
inline constexpr int32_t kZOrderMax = 200;
inline constexpr int32_t kDefaultZOrder = 100;
inline constexpr int32_t kMaxPageIndex = 0x3FF;

// HitTestPoint answers: 0 miss, -2 body (a strong hit), -3 a weak hit
// (something lower may take the click), 1-8 a handle, 30 a command icon of
// the icon strip, 90 and up a connection's handles.
enum : int32_t {
  kHitNone = 0,
  kHitBody = -2,
  kHitWeak = -3,
  kHitIcon = 30,
};
// HitTestRect answers.
enum : int32_t {
  kRectOutside = 0,
  kRectPartly = 1,
  kRectCentreInside = 2,
  kRectWhollyInside = 3,
};
// Handle cursors (resource ids the view turns into cursors).
enum : int32_t {
  kCursorSizeNS = 310,
  kCursorSizeWE = 311,
  kCursorSizeNWSE = 312,
  kCursorSizeNESW = 313,
};

// Property ids of the drawn levels.
enum : int32_t {
  kPropComment = 5,
  kPropDataLevel = 7,
  kPropDependents = 13,
  kPropPosition = 31,
  kPropPositionX = 32,
  kPropPositionY = 33,
  kPropPositionZ = 34,
  kPropPositionSize = 35,
  kPropPositionPage = 36,
  kPropIsHidden = 37,
};

class CDrawObject;

// The move from one coordinate to another. Worked out in 64 bits and
// stopped at the edge of the coordinate range: a file may place objects
// anywhere in it.
inline int32_t CoordinateDelta(int32_t to, int32_t from) noexcept { return ClampToInt32(int64_t{to} - from); }
struct EnumEntry;

// What drawn objects need of their document: its pages and the drawn
// objects that depend on one (the data object installs it; until then no
// page has a name and nothing depends on anything).
class IDrawingDocument {
 public:
  virtual ~IDrawingDocument() = default;
  // The page's name (a PackedText), or null for no such page.
  virtual const char* GetPageName(int32_t pageIndex) = 0;
  // The page's stored key (a PackedText), or null.
  virtual const char* GetPageKey(int32_t pageIndex) { return GetPageName(pageIndex); }
  // The index of the page of that name (a PackedText), or -1.
  virtual int32_t FindPageIndex(const char* packedName) = 0;
  // The page object and the list that holds it, for the list-item form.
  virtual IRuntimeObject* GetPageObject(int32_t pageIndex) { (void)pageIndex; return nullptr; }
  virtual const PtrArray* GetPageList() { return nullptr; }
  // The drawn objects that depend on the object on its page.
  virtual void CollectDependents(CDrawObject& object, PtrArray& out) { (void)object, (void)out; }
  // Asks the document's view to redraw a rectangle (page units).
  virtual void InvalidateRect(const RECT& rect) { (void)rect; }
  // Opens a drawing context on the document's view for measuring; false
  // when there is no view.
  virtual bool BeginLayoutContext(CDrawContext& dc) { (void)dc; return false; }
};
// The document of an owner; the data object installs the resolver.
using DrawingDocumentResolver = IDrawingDocument* (*)(CGlobal* owner);
DrawingDocumentResolver SetDrawingDocumentResolver(DrawingDocumentResolver resolver);
IDrawingDocument* GetDrawingDocument(CGlobal* owner);

// The view's context menu as far as objects add to it: parts of the view's
// own menus, and items a kind makes itself (a command id, its text, and
// whether it is enabled and checked), optionally in a submenu. The view
// turns what it is given into its menu (CObjectMenuData records it).
class IObjectMenu {
 public:
  virtual ~IObjectMenu() = default;
  // Appends a part of the view's menus (the view knows the parts).
  virtual void AddViewMenuPart(int32_t part) = 0;
  virtual void RemoveCommand(int32_t command) = 0;
  // A command of the kind's own; the text is UTF-8.
  virtual void AddItem(int32_t command, const char* text, bool enabled, bool checked) {
    (void)command, (void)text, (void)enabled, (void)checked;
  }
  virtual void AddSeparator() {}
  // The items up to the matching EndSubmenu go into a submenu of that text.
  virtual void BeginSubmenu(const char* text) { (void)text; }
  virtual void EndSubmenu() {}
};
inline constexpr int32_t kMenuPartBox = 9;

// The row id of an enumerated value, of a key or text of the table, or of a
// number; -1 when it is no row of the table.
int32_t EnumValueIn(const PropertyValue& value, const EnumEntry* table);

// Drawn objects compared by z-order (ascending), for the stable sorts.
int CompareZOrder(const void* a, const void* b, void* context = nullptr);

class CDrawObject : public CZarqObject {
 public:
  CDrawObject() noexcept = default;
  ~CDrawObject() override;
  IRuntimeObject* QueryKind(int32_t kind) override;
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;

  // --- 10-30
  virtual void MoveBy(int32_t dx, int32_t dy);
  virtual void UpdateLayout(CDrawContext& dc);
  virtual void DrawBackground(CDrawContext& dc);
  virtual void Draw(CDrawContext& dc);
  virtual void SnapToGrid();
  virtual void Transform(const CScaleTransform& scale);
  virtual int32_t GetDefaultZOrder() const;
  virtual int32_t HitTestRect(const RECT& rect);
  // flags bit 0: handles count (the object is selected).
  virtual int32_t HitTestPoint(int32_t x, int32_t y, uint32_t flags);
  virtual int32_t GetHandleCursor(int32_t handle, uint32_t flags);
  // Handle -1 is the anchor; false for no such handle (out is the centre).
  virtual bool GetHandlePoint(POINT& out, int32_t handle);
  virtual void GetHandleRect(CDrawContext& dc, int32_t handle, RECT& out);
  // flags bit 1 (kDragFinished): the mouse was released.
  virtual void DragHandle(int32_t& handle, POINT point, uint32_t flags);
  virtual void DrawSelection(IDrawDevice& dc);
  virtual int32_t HitTestLinkTarget(void* linkTool, POINT& point);
  virtual int32_t OnLinkDrag(int32_t step, void* creation);
  // One round of settling over the objects of a list (scratch words hold
  // the states): non-zero when something changed.
  virtual int32_t Settle(const PtrArray& list);
  virtual int32_t SettleFlags(uint32_t mode);
  virtual void BuildContextMenu(IObjectMenu& menu);
  virtual void GetToolTipText(TextBuffer& packedOut, void* view, int32_t x, int32_t y);
  // -1: the page the object's ends decide. Non-zero when it lies on a page.
  virtual int32_t SetPage(int32_t pageIndex);
  // The object that stands for this one on another page (an individual's
  // duplicate), or null.
  virtual CDrawObject* FindDuplicateOnPage(int32_t pageIndex);

  // --- the flags word
  uint32_t GetFlags() const noexcept { return m_flags; }
  void SetFlags(uint32_t flags) noexcept { m_flags = flags; }
  void SetFlagBits(uint32_t bits, bool on) noexcept { m_flags = on ? (m_flags | bits) : (m_flags & ~bits); }
  bool HasFlags(uint32_t bits) const noexcept { return (m_flags & bits) != 0; }
  int32_t GetSizeCode() const noexcept { return static_cast<int32_t>(m_flags & kDrawSizeMask); }
  void SetSizeCode(int32_t code) noexcept;
  int32_t GetZOrder() const noexcept { return static_cast<int32_t>((m_flags & kDrawZOrderMask) >> kDrawZOrderShift); }
  void SetZOrder(int32_t z) noexcept;
  int32_t GetPageIndex() const noexcept { return static_cast<int32_t>((m_flags & kDrawPageMask) >> kDrawPageShift); }
  void SetPageIndex(int32_t page) noexcept;
  // On the page: page bits equal and neither hidden bit set.
  bool IsOnPage(int32_t page) const noexcept {
    return page >= 0 && page <= kMaxPageIndex && (m_flags & kDrawPageTestMask) == static_cast<uint32_t>(page) << kDrawPageShift;
  }
  bool IsHidden() const noexcept { return HasFlags(kDrawHidden); }
  bool IsSelected() const noexcept { return HasFlags(kDrawSelected); }

  const RECT& GetBounds() const noexcept { return m_bounds; }
  void SetBounds(const RECT& r) noexcept { m_bounds = r; }

  // --- further operations
  // Moves so that the anchor (handle -1) lands on the point.
  void MoveTo(int32_t x, int32_t y);
  void SetPosition(int32_t x, int32_t y) { MoveTo(x, y); }
  void InvalidateBounds(CDrawContext& dc);
  void InvalidateLayout(CDrawContext& dc);
  // Clears the validity bits only (the next drawing recomputes).
  void InvalidateGeometry() noexcept { m_flags &= ~kDrawGeometryValid; }
  // Asks the view to redraw the bounds grown by 20 on every side.
  void InvalidateArea();
  // Lays the object out now on the document's view (only the validity bits
  // go when there is no view).
  void UpdateLayoutNow();
  // UpdateLayoutNow, then the union of the old and new bounds (or the new
  // ones when the old were empty) is redrawn.
  void RedrawAfterChange();
  // The name of the page (PackedText) or null.
  const char* GetPageName();
  // Null with the storage flag or when hidden.
  const char* GetPageNameForStorage(uint32_t flags);
  // The eight handles as 9 x 9 squares in the device's background colour.
  void DrawHandles(IDrawDevice& dc);
  // Draw with bit 29 clear for the duration.
  void DrawPlain(CDrawContext& dc);
  // Every pedigree link among the back references takes the size.
  void ApplySizeToPedigreeLinks(int32_t sizeCode);

 protected:
  // The handle positions of a rectangle (1-8 clockwise from the top-left).
  static POINT HandleOfRect(const RECT& r, int32_t handle);
  static int32_t HandleAtPoint(const RECT& r, int32_t x, int32_t y);
  IDrawingDocument* Document() const { return GetDrawingDocument(GetOwnerDocument()); }
  // For the constructors of the concrete classes: the class's z-order.
  void InitZOrder() { SetZOrder(GetDefaultZOrder()); }

  uint32_t m_flags = kDrawFlagsAtBirth;
  RECT m_bounds{0, 0, 0, 0};
};
inline constexpr uint32_t kDragFinished = 2;
inline constexpr uint32_t kHitHandles = 1;

class CNodeObject : public CDrawObject {
 public:
  IRuntimeObject* QueryKind(int32_t kind) override;
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;
  void MoveBy(int32_t dx, int32_t dy) override;
  void SnapToGrid() override;
  void Transform(const CScaleTransform& scale) override;

  POINT GetPosition() const noexcept { return m_position; }
  int32_t GetX() const noexcept { return m_position.x; }
  int32_t GetY() const noexcept { return m_position.y; }

 protected:
  POINT m_position{0, 0};
};

// The font of an object's size code; the display settings install the
// document's fonts, until then DejaVu Sans in the height of the size code
// (FontHeightFromCode).
using ObjectFontFunc = HFONT (*)(CDrawContext* dc, int32_t sizeCode);
ObjectFontFunc SetObjectFontFunc(ObjectFontFunc func);
HFONT GetObjectFont(CDrawContext* dc, int32_t sizeCode);
