#pragma once
// CGridCellPainter: the cell context of a grid. The grid fills it for the
// cell being painted, measured, edited or asked about, hands it to the
// callback (GetCellData code 2 may change fonts, colours and the read-only
// and bold flags; PaintCell may paint the cell itself), and its default
// painting draws the cell: background and grid lines, then the content by
// the column's cell kind. It also draws the header cells and the marks of
// the current cell and row.
//
// Colours are COLORREF values (0x00BBGGRR): the link colour 0xFF0000 is
// blue. The six font variants of the base font (underlined, underlined
// italic, bold, bold italic, italic, strike-out) are made when first asked
// for and dropped when the base font changes. Painting a cell allocates
// nothing once the painter has painted a cell of that size of text: the
// texts it converts go through buffers it keeps.
//
// Right to left: with rightToLeft set, the content of a cell is mirrored
// within it (the check box at the right, text aligned right unless the
// column asks for right alignment, which then means left; header images at
// the left end). The grid mirrors the cells' places itself.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "controls/grid/GridTypes.h"
#include "foundation/drawing/DrawDevice.h"
#include "foundation/text/TextBuffer.h"

class CBitmapStrip;

// The desktop colours a grid paints with.
struct GridColours {
  COLORREF window = 0xFFFFFF;
  COLORREF windowText = 0x000000;
  COLORREF highlight = 0xD77800;
  COLORREF highlightText = 0xFFFFFF;
  COLORREF buttonFace = 0xF0F0F0;
  COLORREF buttonText = 0x000000;
  COLORREF grayText = 0x6D6D6D;
  COLORREF buttonShadow = 0xA0A0A0;
  COLORREF buttonDarkShadow = 0x696969;
  COLORREF buttonHighlight = 0xFFFFFF;
};
// The theme's colours (main thread, wx started); the defaults otherwise.
GridColours GridColoursFromSystem();

inline constexpr COLORREF kGridLinkColour = 0xFF0000;  // blue
inline constexpr COLORREF kGridReadOnlyBackground = 0xDCDCDC;
inline constexpr COLORREF kGridLineColour = 0xC0C0C0;
inline constexpr COLORREF kGridNoColour = 0xFFFFFFFF;

enum GridFontVariant : int {
  kGridFontBase = 0,
  kGridFontUnderlined,
  kGridFontUnderlinedItalic,
  kGridFontBold,
  kGridFontBoldItalic,
  kGridFontItalic,
  kGridFontStrikeOut,
  kGridFontVariants,
};

// The three header images: filter, sorted ascending, sorted descending
// (cells 0, 1 and 2), made once.
CBitmapStrip& GridHeaderImages();

class CGridCellPainter : public GridCellContext {
 public:
  CGridCellPainter();
  ~CGridCellPainter();
  CGridCellPainter(const CGridCellPainter&) = delete;
  CGridCellPainter& operator=(const CGridCellPainter&) = delete;

  // --- what the grid fills for each cell
  HWND window = nullptr;
  int32_t controlId = 0;
  uint32_t style = 0;
  RECT rect{};
  uint32_t rowFlags = 0;
  uintptr_t rowData = 0;
  int32_t columnId = 0;
  uint32_t columnFlags = 0;
  int32_t value1 = 0, value2 = 0;
  // When set, the next preparation skips the reset and the callback once.
  bool prepared = false;
  bool disabledLook = false;
  bool rightToLeft = false;
  // A cursor the callback chose for the cell (a wxStockCursor; 0 none).
  int32_t cursor = 0;
  // The cell's shown PackedText (into the row, the callback's answer or the
  // painter's own buffer); never null after preparation.
  const char* cellText = nullptr;
  IDrawDevice* dc = nullptr;
  HFONT font = nullptr;
  GridColours colours;
  COLORREF readOnlyBackground = kGridReadOnlyBackground;

  // --- fonts
  // The base font (copied); drops the variants.
  void SetBaseFont(const DrawFont& base);
  const DrawFont& GetBaseFont() const noexcept { return m_base; }
  // A variant, made on first use.
  HFONT Variant(GridFontVariant variant);
  bool HasVariant(GridFontVariant variant) const noexcept { return m_variants[static_cast<size_t>(variant)] != nullptr; }
  bool IsLinkCell() const noexcept;
  // Italic (bold italic when bold, underlined italic in link cells).
  void SetItalic();
  void SetStrikeOut();

  // --- texts
  // A copy of a UTF-8 text becomes the cell's text.
  void SetTextUtf8(const char* utf8);
  // The same only when the cell has no text yet.
  void SetTextUtf8IfEmpty(const char* utf8);
  // Appends a TAB and the text (the parts of a multi-link text).
  static void AppendLinkPart(TextBuffer& buffer, const char* utf8);

  // --- preparation: identity, text and format of a cell of the grid.
  // `selected` is whether the row is drawn selected (the grid decides for
  // the current row in its selection styles).
  void Prepare(CGrid& grid, int32_t rowIndex, GridColumn* column, const RECT& cellRect, bool selected);
  // The format part alone (the text and identity already set).
  void PrepareFormat(CGrid* grid, bool selected);

  // --- painting (the device must be set)
  // The default PaintCell: background and lines, then the content.
  void Paint();
  void PaintBackground();
  void PaintContent();
  // A header cell; null column: the empty rest of the header.
  void PaintHeaderCell(const GridColumn* column, const TextBuffer* header, const RECT& cellRect);
  void DrawFocusFrame();
  void DrawHighlightFrame();
  void DrawCurrentCellFrame();

  // The width of the cell's text as measured for best fit (check boxes
  // without the state character plus 15, multi-link texts without tabs).
  int32_t MeasureText();
  // The part of a multi-link cell under x (-1 none), and whether x lies
  // over the text of a link cell.
  int32_t HitTestLinkPart(int32_t x);
  bool IsOverLinkText(int32_t x);

  // The cell's text as UTF-16 in the painter's buffer.
  const std::u16string& WideText();

 private:
  void SelectFontAndColour();
  void DrawCheckBox(const RECT& box, bool checked, bool pushed);
  void FrameRect(const RECT& r, COLORREF colour);
  // The segments of a multi-link text (empty even segments between parts).
  const std::u16string& LinkSegments();
  RECT TextRect() const;

  DrawFont m_base;
  std::array<std::unique_ptr<DrawFont>, kGridFontVariants> m_variants;
  DrawPen m_gridPen;
  TextBuffer m_own;         // texts the painter owns
  TextBuffer m_shown;       // transformed texts
  std::u16string m_wide;    // the text as UTF-16
  std::u16string m_segments;
};
