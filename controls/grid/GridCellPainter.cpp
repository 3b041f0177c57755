/*
 * Turns one grid cell into pixels, and measures and hit-tests it by the same rules. Prepare copies
 * the row, the column and the text into the painter's fields and settles font and colours through
 * PrepareFormat; Paint, MeasureText and the hit tests then read those fields and draw or measure
 * on dc, which has to be set by then. One painter serves cell after cell, so the fields and
 * scratch buffers describe the latest use only. The grid's callback receives the painter itself
 * and can change the look before the defaults are filled in. Header cells are drawn from
 * PaintHeaderCell's own arguments together with the shared colours and base font.
 */
#include "controls/grid/GridCellPainter.h"

#include <wx/app.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstring>

#include "controls/grid/Grid.h"
#include "controls/grid/GridLinkText.h"
#include "document/drawn/BitmapStrip.h"
#include "foundation/drawing/TextDrawing.h"
#include "foundation/text/PackedText.h"

namespace {

COLORREF FromWx(const wxColour& c) {
  // A COLORREF keeps red in the lowest byte: red 0x12, green 0x34 and blue 0x56 give 0x563412.
  return static_cast<COLORREF>(c.Red()) | static_cast<COLORREF>(c.Green()) << 8 | static_cast<COLORREF>(c.Blue()) << 16;
}

// A packed text's leading decimal digits (an image index); -1 without any.
int64_t LeadingNumber(const std::u16string& text) {
  int64_t n = -1;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    // The first digit replaces the -1: "12ab" runs through 1 and 12 and stops at the letter, while
    // "ab" stays at -1.
    n = (n < 0 ? 0 : n) * 10 + (c - u'0');
    // Leaving here also keeps a long run of digits from overflowing n.
    if (n > 0x7FFFFFFF) return n;  // beyond any image list
  }
  return n;
}

void OffsetRect(RECT& r, int32_t dx, int32_t dy) {
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
}

}  // namespace

GridColours GridColoursFromSystem() {
  GridColours c;
  // The system colours need a running wxWidgets application; without one the structure's default
  // colours are returned.
  if (!wxTheApp) return c;
  c.window = FromWx(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
  c.windowText = FromWx(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
  c.highlight = FromWx(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
  c.highlightText = FromWx(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
  c.buttonFace = FromWx(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  c.buttonText = FromWx(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
  c.grayText = FromWx(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  c.buttonShadow = FromWx(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
  c.buttonDarkShadow = FromWx(wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW));
  c.buttonHighlight = FromWx(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT));
  return c;
}

CBitmapStrip& GridHeaderImages() {
  // Built on the first call and shared by all painters from then on.
  static CBitmapStrip strip = [] {
    // Three 9 x 9 cells drawn here: a funnel (an active filter), a triangle
    // pointing up (ascending) and one pointing down (descending).
    constexpr int32_t kCell = 9;
    constexpr uint32_t kInk = 0xFF404040;
    std::vector<uint32_t> pixels(static_cast<size_t>(kCell * 3 * kCell), 0);
    // The cells lie side by side in rows of 27 pixels: cell 1, x 4, y 2 is pixel 2 * 27 + 9 + 4 =
    // 67.
    auto set = [&](int cell, int x, int y) { pixels[static_cast<size_t>(y * kCell * 3 + cell * kCell + x)] = kInk; };
    // The funnel's bowl: rows 1 to 4 are 9, 7, 5 and 3 pixels wide.
    for (int y = 0; y < 4; ++y)
      for (int x = y; x < kCell - y; ++x) set(0, x, y + 1);
    for (int y = 5; y < 9; ++y) set(0, 4, y), set(0, 3, y == 8 ? 8 : 5);
    // Both triangles come from one loop. The upward one widens from 1 pixel on row 2 to 9 on row
    // 6, and the downward one is its mirror image, 9 on row 2 and 1 on row 6.
    for (int y = 0; y < 5; ++y)
      for (int x = 4 - y; x <= 4 + y; ++x) set(1, x, y + 2), set(2, x, 6 - y);
    CBitmapStrip made;
    made.LoadPixels(std::move(pixels), kCell * 3, kCell, 3);
    return made;
  }();
  return strip;
}

CGridCellPainter::CGridCellPainter() {
  painter = this;
  m_gridPen.colour = kGridLineColour;
  m_gridPen.width = 0;
  // Gives the text methods something to read before the first Prepare.
  cellText = kEmptyText;
}

CGridCellPainter::~CGridCellPainter() = default;

// ---------------------------------------------------------------------------
// Fonts

void CGridCellPainter::SetBaseFont(const DrawFont& base) {
  // An unchanged base is skipped only while a font is chosen, because the variants made from it
  // are then still good.
  if (base == m_base && font) return;
  m_base = base;
  for (auto& v : m_variants) v.reset();
  // The chosen font may point at one of the variants just freed. PrepareFormat picks a new one,
  // and until then the drawing methods fall back to m_base.
  font = nullptr;
}

HFONT CGridCellPainter::Variant(GridFontVariant variant) {
  if (variant == kGridFontBase) return &m_base;
  // Each variant is made from the base font on first use. Its address holds until SetBaseFont
  // changes the base, and PaintContent relies on that to recognise the strike-out font.
  auto& slot = m_variants[static_cast<size_t>(variant)];
  if (!slot) {
    auto made = std::make_unique<DrawFont>(m_base);
    switch (variant) {
      case kGridFontUnderlined: made->underline = true; break;
      case kGridFontUnderlinedItalic: made->underline = made->italic = true; break;
      case kGridFontBold: made->weight = 700; break;
      case kGridFontBoldItalic: made->weight = 700, made->italic = true; break;
      case kGridFontItalic: made->italic = true; break;
      default: break;  // strike-out: the line is drawn over the text
    }
    slot = std::move(made);
  }
  return slot.get();
}

bool CGridCellPainter::IsLinkCell() const noexcept {
  const uint32_t kind = GridCellKindOf(columnFlags);
  return kind == kGridCellLink || kind == kGridCellMultiLink;
}

void CGridCellPainter::SetItalic() {
  // A link keeps its underline and ignores bold. For other cells bold has to be settled before
  // this call, as it picks the variant.
  if (IsLinkCell()) font = Variant(kGridFontUnderlinedItalic);
  else font = Variant(bold ? kGridFontBoldItalic : kGridFontItalic);
}

// This variant looks like the base font; PaintContent knows it by its address and draws the line
// itself.
void CGridCellPainter::SetStrikeOut() { font = Variant(kGridFontStrikeOut); }

// ---------------------------------------------------------------------------
// Texts

void CGridCellPainter::SetTextUtf8(const char* utf8) {
  SetPackedFromUtf8(m_own, utf8 ? utf8 : "");
  // Fetched again after every change, since the buffer may have moved its text.
  cellText = GetPacked(m_own);
}

void CGridCellPainter::SetTextUtf8IfEmpty(const char* utf8) {
  // A text that is already there wins; this one is only the fallback.
  if (IsPackedTextNullOrEmpty(cellText)) SetTextUtf8(utf8);
}

// Parts are parted by tabs: adding "a" and then "b" gives "a\tb". A buffer of length 1 or less
// counts as empty, so the first part gets no tab.
void CGridCellPainter::AppendLinkPart(TextBuffer& buffer, const char* utf8) {
  // The parts are UTF-8 whatever the first one was.
  if (buffer.GetLength() > 1) AppendPackedUtf8(buffer, "\t");
  AppendPackedUtf8(buffer, utf8 ? utf8 : "");
}

// The result lives in m_wide, which the next call, LinkSegments and PaintHeaderCell overwrite, so
// use it before calling those.
const std::u16string& CGridCellPainter::WideText() {
  m_wide.clear();
  AppendPackedToWide(m_wide, cellText ? cellText : kEmptyText);
  return m_wide;
}

const std::u16string& CGridCellPainter::LinkSegments() {
  // "" part1 ", " part2 ...: the parts are the odd segments.
  const std::u16string& wide = WideText();
  m_segments.clear();
  // Closes an empty segment 0, which puts the parts on odd places. "a\tb" becomes the segments "",
  // "a", ", " and "b", parted by null characters.
  m_segments.push_back(u'\0');
  size_t start = 0;
  for (;;) {
    size_t end = wide.find(u'\t', start);
    if (end == std::u16string::npos) end = wide.size();
    m_segments.append(wide, start, end - start);
    // Tested after the part is added, so a text that ends in a tab still gets its empty last part.
    if (end >= wide.size()) break;
    m_segments.push_back(u'\0');
    m_segments.append(u", ");
    m_segments.push_back(u'\0');
    start = end + 1;
  }
  return m_segments;
}

// ---------------------------------------------------------------------------
// Preparation

void CGridCellPainter::Prepare(CGrid& grid, int32_t index, GridColumn* col, const RECT& cellRect, bool selected) {
  this->grid = &grid;
  window = grid.GetWindow();
  controlId = grid.GetControlId();
  style = grid.GetStyle();
  rect = cellRect;
  rowIndex = index;
  // An index without a row gives null; the flags and data are then 0 and the text is empty.
  row = grid.GetRowRecord(index);
  rowFlags = row ? row->flags : 0;
  rowData = row ? row->data : 0;
  column = col;
  columnNumber = col ? col->number : 0;
  columnId = col ? col->id : 0;
  columnFlags = col ? col->flags : 0;
  value1 = col ? col->value1 : 0;
  value2 = col ? col->value2 : 0;
  cursor = 0;
  // The text: the row's own, the callback's answer, then the transform.
  const char* stored = kEmptyText;
  if (row) {
    if (row->IsCallback()) {
      // Cleared before asking, or a callback that adds nothing would show the previous cell's
      // text.
      text.Clear();
      answered = false;
      grid.GetCallback()->GetCellData(kGridCellDataText, *this);
      stored = GetPacked(text);
    } else if (!(row->flags & kGridRowNoTexts)) {
      stored = row->Text(columnNumber);
    }
  }
  if (col && col->transform) {
    // The transform writes to a buffer of its own because its input may lie in text. It also runs
    // on the empty text of a missing row.
    m_shown.Clear();
    col->transform(stored, m_shown);
    stored = GetPacked(m_shown);
  }
  // Only a pointer into the row, text or m_shown, so the cell has to be drawn before any of them
  // changes. It is set before PrepareFormat so that the callback there finds the text in place.
  cellText = stored;
  PrepareFormat(&grid, selected);
}

void CGridCellPainter::PrepareFormat(CGrid* owner, bool selected) {
  // A one-time flag: colours and font that were set beforehand are kept for this call, and the
  // next one starts from the defaults again.
  if (prepared) {
    prepared = false;
  } else {
    background = kGridNoColour;
    foreground = colours.windowText;
    readOnly = (columnFlags & kGridColReadOnly) != 0;
    bold = false;
    // Null means that no font has been chosen, which lets the code after the callback tell a
    // deliberate choice from the default.
    font = nullptr;
    if (IsLinkCell()) {
      font = Variant(kGridFontUnderlined);
      foreground = kGridLinkColour;
    }
    // Comes after the defaults, so the callback can override any of them. Without an owner it is
    // left out.
    if (owner) owner->GetCallback()->GetCellData(kGridCellDataPrepare, *this);
  }
  // In the disabled look, read-only cells get neither the read-only background nor the grey check
  // box.
  if (disabledLook) readOnly = false;
  // Resolved after the callback, which may have set bold; a font chosen outright goes before bold.
  if (!font) font = bold ? Variant(kGridFontBold) : &m_base;
  if (background == kGridNoColour) {
    // The callback's background comes first, then the column's own, then the read-only or window
    // colour.
    const GridColumn* col = column;
    if (col && col->background != kGridNoColour) background = col->background;
    else background = readOnly ? readOnlyBackground : colours.window;
  }
  // Selection replaces the colours settled so far, the link colour included.
  if (selected) {
    foreground = colours.highlightText;
    background = colours.highlight;
  }
  // Stands last because it replaces whatever font was chosen above.
  if ((rowFlags & kGridRowOutOfFilter) && (columnFlags & kGridColFilterActive)) SetItalic();
}

// ---------------------------------------------------------------------------
// Painting

void CGridCellPainter::FrameRect(const RECT& r, COLORREF colour) {
  // Draws four one-pixel strips inside r, whose right and bottom lie outside it: a frame of 0 to
  // 13 has its right strip at x 12. An empty rectangle draws nothing.
  if (r.right <= r.left || r.bottom <= r.top) return;
  dc->FillSolidRect(RECT{r.left, r.top, r.right, r.top + 1}, colour);
  dc->FillSolidRect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, colour);
  dc->FillSolidRect(RECT{r.left, r.top, r.left + 1, r.bottom}, colour);
  dc->FillSolidRect(RECT{r.right - 1, r.top, r.right, r.bottom}, colour);
}

void CGridCellPainter::Paint() {
  PaintBackground();
  PaintContent();
}

void CGridCellPainter::PaintBackground() {
  dc->FillSolidRect(rect, background & kColorMask);
  if (!(style & kGridStyleNoHorzLines) || !(columnFlags & kGridColNoVertLine)) {
    ScopedPen pen(*dc, &m_gridPen);
    if (!(style & kGridStyleNoHorzLines)) {
      dc->MoveTo(rect.left, rect.bottom - 1);
      dc->LineTo(rect.right, rect.bottom - 1);
    }
    if (!(columnFlags & kGridColNoVertLine)) {
      // The right line is the left one when the grid reads right to left.
      const int32_t x = rightToLeft ? rect.left : rect.right - 1;
      // Runs upwards past the top edge because LineTo leaves out its end point, as in GDI; ending
      // at rect.top would miss the top pixel.
      dc->MoveTo(x, rect.bottom - 1);
      dc->LineTo(x, rect.top - 1);
    }
  }
}

// The margin of 2 has to match the rect.left + 2 that HitTestLinkPart measures from.
RECT CGridCellPainter::TextRect() const { return RECT{rect.left + 2, rect.top, rect.right - 2, rect.bottom}; }

void CGridCellPainter::SelectFontAndColour() {
  dc->SelectFont(font ? font : &m_base);
  dc->SetTextColor(foreground & kColorMask);
  // Keeps the background already painted visible between the letters.
  dc->SetBkMode(TRANSPARENT);
}

void CGridCellPainter::DrawCheckBox(const RECT& box, bool checked, bool pushed) {
  // PaintContent passes the read-only state as pushed, so a read-only cell gets a grey box and
  // tick.
  dc->FillSolidRect(box, pushed ? colours.buttonFace : 0xFFFFFF);
  FrameRect(box, pushed ? colours.buttonShadow : 0x808080);
  if (!checked) return;
  const COLORREF ink = pushed ? colours.grayText : 0x000000;
  DrawPen pen{ink, 0, false};
  ScopedPen scoped(*dc, &pen);
  // The tick is the same thin line drawn three times, each one pixel lower, which makes it three
  // pixels thick.
  for (int32_t d = 0; d < 3; ++d) {
    const POINT mark[3] = {{box.left + 3, box.top + 5 + d}, {box.left + 5, box.top + 7 + d}, {box.left + 10, box.top + 2 + d}};
    dc->Polyline(mark, 3);
  }
}

void CGridCellPainter::PaintContent() {
  // Holds for every kind, so a check cell without a text shows no box at all.
  if (IsPackedTextNullOrEmpty(cellText)) return;
  const uint32_t kind = GridCellKindOf(columnFlags);
  // Reading right to left mirrors the alignment: a right-aligned column then draws on the left,
  // any other on the right.
  const bool alignRight = ((columnFlags & kGridColRightAligned) != 0) != rightToLeft;
  switch (kind) {
    case kGridCellCheck: {
      // Centres the 13-pixel box: in a row 20 high it starts (20 - 13) / 2 = 3 pixels down.
      const int32_t top = rect.top + (rect.bottom - rect.top - 13) / 2;
      const RECT box = rightToLeft ? RECT{rect.right - 15, top, rect.right - 2, top + 13}
                                   : RECT{rect.left + 2, top, rect.left + 15, top + 13};
      DrawCheckBox(box, ParseBoolText(cellText), readOnly);
      const std::u16string& wide = WideText();
      // The first character is the state and the rest the label: "1Open" is a ticked box followed
      // by "Open".
      if (wide.size() > 1) {
        SelectFontAndColour();
        const RECT label = rightToLeft ? RECT{rect.left + 2, rect.top, box.left - 1, rect.bottom}
                                       : RECT{box.right + 1, rect.top, rect.right - 2, rect.bottom};
        DrawTextEllipsis(*dc, wide.data() + 1, static_cast<int32_t>(wide.size() - 1), label, rightToLeft);
      }
      return;
    }
    case kGridCellMultiLink: {
      const std::u16string& segments = LinkSegments();
      // The call needs a place to put its results, though nothing here reads them. Being static,
      // it is reused from cell to cell.
      static thread_local std::vector<TextSegmentPlace> places;
      // The separators get the base font and the window text colour, the parts the underlined font
      // and the cell's own colour.
      DrawSegmentedText(*dc, segments.data(), segments.size(), TextRect(), &m_base, colours.windowText & kColorMask,
                        Variant(kGridFontUnderlined), foreground & kColorMask, places);
      return;
    }
    case kGridCellImage: {
      // Kept in 64 bits until the range test below, so a huge number is rejected instead of
      // wrapping to a valid index.
      const int64_t index = LeadingNumber(WideText());
      // The cast checks nothing: a column's imageList must be null or a CBitmapStrip.
      auto* strip = column ? static_cast<CBitmapStrip*>(column->imageList) : nullptr;
      // An index beyond the list draws nothing but the background.
      if (!strip || index < 0 || index >= strip->GetCellCount()) return;
      PaintBackground();
      const int32_t x = rightToLeft ? rect.right - 2 - strip->GetCellWidth() : rect.left + 2;
      strip->DrawCell(*dc, x, rect.top, rect.bottom, static_cast<uint32_t>(index));
      return;
    }
    default: {
      SelectFontAndColour();
      const std::u16string& wide = WideText();
      const RECT r = TextRect();
      const int32_t full = DrawTextEllipsis(*dc, wide.data(), static_cast<int32_t>(wide.size()), r, alignRight);
      // The test for null matters because an unused strike-out slot is null too and would equal a
      // font that was not set.
      if (font == m_variants[kGridFontStrikeOut].get() && font) {
        // A shortened text is no wider than its rectangle: a full width of 120 in a space of 80
        // gives a line of 80.
        const int32_t w = std::min(full, static_cast<int32_t>(r.right - r.left));
        const int32_t y = rect.top + (rect.bottom - rect.top) / 2;
        const int32_t x0 = alignRight ? r.right - 2 - w : r.left;
        dc->FillSolidRect(RECT{x0, y, x0 + w, y + 1}, foreground & kColorMask);
      }
      return;
    }
  }
}

int32_t CGridCellPainter::MeasureText() {
  if (IsPackedTextNullOrEmpty(cellText)) return 0;
  dc->SelectFont(font ? font : &m_base);
  const std::u16string& wide = WideText();
  const uint32_t kind = GridCellKindOf(columnFlags);
  // The 15 is the margin of 2 plus the box of 13, as PaintContent lays them out; the state
  // character is not measured.
  if (kind == kGridCellCheck)
    return (wide.size() > 1 ? dc->GetTextExtent(wide.data() + 1, static_cast<int32_t>(wide.size() - 1)).cx : 0) + 15;
  if (kind == kGridCellMultiLink) {
    int32_t width = 0;
    size_t start = 0;
    for (;;) {
      size_t end = wide.find(u'\t', start);
      if (end == std::u16string::npos) end = wide.size();
      // An empty part, as between two tabs in a row, adds no width.
      if (end > start) width += dc->GetTextExtent(wide.data() + start, static_cast<int32_t>(end - start)).cx;
      if (end >= wide.size()) break;
      start = end + 1;
    }
    return width;
  }
  return dc->GetTextExtent(wide.data(), static_cast<int32_t>(wide.size())).cx;
}

int32_t CGridCellPainter::HitTestLinkPart(int32_t x) {
  if (GridCellKindOf(columnFlags) != kGridCellMultiLink || IsPackedTextNullOrEmpty(cellText)) return -1;
  // Built from the same segments and fonts as the painting, so the measured places agree with
  // those on screen.
  const std::u16string& segments = LinkSegments();
  const int32_t hit =
      HitTestSegmentedText(*dc, segments.data(), segments.size(), rect.left + 2, x, &m_base, Variant(kGridFontUnderlined));
  // Turns a hit counted from 1 into a part counted from 0; zero or less means that no part was
  // hit.
  return hit > 0 ? hit - 1 : -1;
}

bool CGridCellPainter::IsOverLinkText(int32_t x) {
  if (GridCellKindOf(columnFlags) != kGridCellLink || IsPackedTextNullOrEmpty(cellText)) return false;
  dc->SelectFont(font ? font : &m_base);
  const std::u16string& wide = WideText();
  const RECT r = TextRect();
  // The same alignment rule as in PaintContent, or the test would look at the wrong end of the
  // cell.
  const uint32_t flags = kLinkTextVCentre | ((((columnFlags & kGridColRightAligned) != 0) != rightToLeft) ? kLinkTextRight : 0);
  // The height tested is always the middle of the row, so only x decides.
  return HitTestLinkText(*dc, x, (rect.top + rect.bottom) / 2, r, wide.data(), static_cast<int32_t>(wide.size()), flags);
}

// ---------------------------------------------------------------------------
// Header cells

void CGridCellPainter::PaintHeaderCell(const GridColumn* col, const TextBuffer* header, const RECT& cellRect) {
  // Without a column just the face and the edges are drawn.
  const uint32_t flags = col ? col->flags : 0;
  const bool pressed = (flags & kGridColPressed) != 0;
  dc->FillSolidRect(cellRect, colours.buttonFace);
  RECT r = cellRect;
  // A pressed header's text and images move by one pixel, while the face and edges stay on
  // cellRect.
  if (pressed) OffsetRect(r, 1, 1);
  if (col) {
    RECT textRect{r.left + 2, r.top, r.right - 2, r.bottom};
    CBitmapStrip& images = GridHeaderImages();
    const int32_t imageWidth = images.GetCellWidth();
    // The images take the right end (the left end right to left).
    auto placeImage = [&](uint32_t cell) {
      // An image is 9 pixels wide but takes 10 from textRect, so the next image and the text keep
      // clear of it. Left to right, in a cell from 0 to 60, the funnel is at 49, the sort mark at
      // 39, and the text ends at 38.
      int32_t x;
      if (rightToLeft) {
        x = textRect.left;
        textRect.left += 10;
      } else {
        x = textRect.right - imageWidth;
        textRect.right -= 10;
      }
      images.DrawCell(*dc, x, r.top, r.bottom, cell);
    };
    // The funnel goes first and looks at the whole cell, while the sort mark needs 16 pixels of
    // what is left. In a cell 25 wide the funnel leaves 11, so the sort mark is dropped.
    if ((flags & kGridColFilterActive) && cellRect.right - cellRect.left > 15) placeImage(0);
    if ((flags & kGridColSortMarks) && textRect.right - textRect.left >= 16)
      placeImage((flags & kGridColSortedUp) ? 1 : 2);
    const char* packed = header ? GetPacked(*header) : kEmptyText;
    if (!IsPackedTextNullOrEmpty(packed)) {
      // Filled directly because WideText reads cellText, which belongs to the cell prepared last
      // and not to the header.
      m_wide.clear();
      AppendPackedToWide(m_wide, packed);
      dc->SelectFont(&m_base);
      dc->SetBkMode(TRANSPARENT);
      const auto length = static_cast<int32_t>(m_wide.size());
      if (disabledLook) {
        // Embossed: white one pixel down and right, then the grey text.
        dc->SetTextColor(0xFFFFFF);
        RECT shifted = textRect;
        OffsetRect(shifted, 1, 1);
        DrawTextEllipsis(*dc, m_wide.data(), length, shifted, rightToLeft);
        dc->SetTextColor(colours.grayText);
      } else {
        dc->SetTextColor(colours.buttonText);
      }
      DrawTextEllipsis(*dc, m_wide.data(), length, textRect, rightToLeft);
    }
  }
  // Edges: left and top light (shadow when pressed); right and bottom in
  // two shades (one when pressed).
  const RECT c = cellRect;
  // The edges are drawn after the contents, so they cover any text or image pixels that reach the
  // border.
  const COLORREF topLeft = pressed ? colours.buttonShadow : colours.buttonHighlight;
  dc->FillSolidRect(RECT{c.left, c.top, c.right, c.top + 1}, topLeft);
  dc->FillSolidRect(RECT{c.left, c.top, c.left + 1, c.bottom}, topLeft);
  if (pressed) {
    dc->FillSolidRect(RECT{c.left, c.bottom - 1, c.right, c.bottom}, colours.buttonShadow);
    dc->FillSolidRect(RECT{c.right - 1, c.top, c.right, c.bottom}, colours.buttonShadow);
  } else {
    // The dark right and bottom edges follow the light ones and so own the shared corner pixels;
    // the softer shade lies one pixel further in.
    dc->FillSolidRect(RECT{c.left, c.bottom - 1, c.right, c.bottom}, colours.buttonDarkShadow);
    dc->FillSolidRect(RECT{c.right - 1, c.top, c.right, c.bottom}, colours.buttonDarkShadow);
    dc->FillSolidRect(RECT{c.left + 1, c.bottom - 2, c.right - 1, c.bottom - 1}, colours.buttonShadow);
    dc->FillSolidRect(RECT{c.right - 2, c.top + 1, c.right - 1, c.bottom - 1}, colours.buttonShadow);
  }
}

// ---------------------------------------------------------------------------
// Marks of the current cell and row

void CGridCellPainter::DrawFocusFrame() {
  // Dotted, black on white: every other pixel of the outline.
  const int32_t right = rect.right - 1;
  // The frame leaves out the pixels of the grid lines: the last column, and the last row too
  // unless the style has no horizontal lines.
  const int32_t bottom = (style & kGridStyleNoHorzLines) ? rect.bottom : rect.bottom - 1;
  if (right <= rect.left || bottom <= rect.top) return;
  DrawDottedFrame(*dc, RECT{rect.left, rect.top, right, bottom});
}

void CGridCellPainter::DrawHighlightFrame() {
  FrameRect(RECT{rect.left, rect.top, rect.right - 1, rect.bottom - 1}, colours.highlight);
}

void CGridCellPainter::DrawCurrentCellFrame() {
  FrameRect(RECT{rect.left + 1, rect.top + 1, rect.right - 2, rect.bottom - 2}, 0x000000);
  // This outer frame starts two pixels left of and above the cell, so it has to be drawn after the
  // neighbouring cells or their backgrounds would cover it.
  FrameRect(RECT{rect.left - 2, rect.top - 2, rect.right, rect.bottom}, 0x000000);
}
