/*
 * Lays out, paints and drives a grid of colour cells with optional rows around it.
 * ColorPaletteState holds the selection and works out geometry, values and key steps;
 * CColorPalette passes mouse and key input to it, repaints, and reports the result. A choice made
 * here goes to the owner as an event and then to the linked palettes, while a value set from
 * outside goes to the links without an event. The "More Colors..." path runs a replaceable dialog
 * function and saves the custom colours in the profile. Changes to the rows shown must be followed
 * by Measure, since the window's size is derived from them.
 */
#include "controls/ColorPalette.h"

#include <wx/colordlg.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "controls/ControlClasses.h"
#include "controls/DataTip.h"
#include "controls/DialogBase.h"
#include "controls/WindowUtils.h"
#include "foundation/drawing/CairoDevice.h"
#include "foundation/settings/Profile.h"
#include "foundation/text/Unicode.h"
#include "localisation/LanguageDictionary.h"
#include "localisation/LanguagePacks.h"
#include "objects/lines/UsedColors.h"
#include "platform/CairoCanvas.h"

wxDEFINE_EVENT(EVT_ZQ_COLOR_PALETTE, wxCommandEvent);

namespace {

// One cell is a 12-pixel colour box with 3 pixels around it on each side, where the selection and
// the hot edge show.
constexpr int32_t S = kPaletteCell;
constexpr uint32_t kDarkGrey = 0x808080;

COLORREF PaletteSystemColour(wxSystemColour which) {
  const wxColour colour = wxSystemSettings::GetColour(which);
  return RGB(colour.Red(), colour.Green(), colour.Blue());
}

// The palette's texts in the current language (English when missing).
std::u16string PaletteText(const char* key, const char* english) {
  // An empty translation counts as missing, so a row is not left without its text.
  const char* text = ActiveDictionary().GetMessage(key);
  return Utf8ToU16(text && *text ? text : english);
}

// One pixel wide and drawn inside r: right and bottom are exclusive, hence the "- 1".
void FrameBox(IDrawDevice& dc, const RECT& r, COLORREF colour) {
  dc.FillSolidRect(RECT{r.left, r.top, r.right, r.top + 1}, colour);
  dc.FillSolidRect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, colour);
  dc.FillSolidRect(RECT{r.left, r.top, r.left + 1, r.bottom}, colour);
  dc.FillSolidRect(RECT{r.right - 1, r.top, r.right, r.bottom}, colour);
}

// A 3-D edge: sunken (dark above and left) or raised.
void Edge(IDrawDevice& dc, const RECT& r, bool sunken) {
  const COLORREF dark = PaletteSystemColour(wxSYS_COLOUR_BTNSHADOW);
  const COLORREF light = PaletteSystemColour(wxSYS_COLOUR_BTNHIGHLIGHT);
  const COLORREF topLeft = sunken ? dark : light, bottomRight = sunken ? light : dark;
  // The bottom and right lines are drawn last, so the top right and bottom left corners take their
  // colour.
  dc.FillSolidRect(RECT{r.left, r.top, r.right, r.top + 1}, topLeft);
  dc.FillSolidRect(RECT{r.left, r.top, r.left + 1, r.bottom}, topLeft);
  dc.FillSolidRect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
  dc.FillSolidRect(RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

void DottedBox(IDrawDevice& dc, const RECT& r) { DrawDottedFrame(dc, r); }

// Colour words hold red in the lowest byte, so 0xDC is red, 0xC000 green, 0xDC0000 blue and 0xFFFF
// yellow.
void FourColourPicture(IDrawDevice& dc, const RECT& r) {
  const int32_t mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
  dc.FillSolidRect(RECT{r.left, r.top, mx, my}, 0xC000);
  dc.FillSolidRect(RECT{mx, r.top, r.right, my}, 0xDC0000);
  dc.FillSolidRect(RECT{r.left, my, mx, r.bottom}, 0xDC);
  dc.FillSolidRect(RECT{mx, my, r.right, r.bottom}, 0xFFFF);
}

// The picture of a colour word in a box: restore, transparent or a colour.
void ColourBox(IDrawDevice& dc, const RECT& r, uint32_t value) {
  // Restore has to be tested first: 0xFFFFFFFF also has the transparent bit 0x1000000 set and
  // would otherwise be drawn as a dotted box.
  if (value == kPaletteValueRestore) {
    FourColourPicture(dc, r);
  } else if (value & kPaletteValueTransparent) {
    DottedBox(dc, r);
    return;
  } else {
    dc.FillSolidRect(r, value & 0xFFFFFF);
  }
  FrameBox(dc, r, kDarkGrey);
}

// The text centred in r; a text wider than r is drawn in a smaller size of
// the font (the rows keep the palette's fixed width).
void TextIn(IDrawDevice& dc, const DrawFont& base, const std::u16string& text, const RECT& r, bool centred) {
  DrawFont font = base;
  dc.SelectFont(&font);
  SIZE extent = dc.GetTextExtent(text.c_str(), static_cast<int32_t>(text.size()));
  // The height goes down by one until the text fits or reaches 7. A text still too wide then is
  // drawn anyway; centred, it sticks out on both sides, since a width of 110 in a box of 100
  // starts at left - 5.
  while (extent.cx > r.right - r.left && font.height > 7) {
    --font.height;
    dc.SelectFont(&font);
    extent = dc.GetTextExtent(text.c_str(), static_cast<int32_t>(text.size()));
  }
  const int32_t x = centred ? r.left + (r.right - r.left - extent.cx) / 2 : r.left;
  const int32_t y = r.top + (r.bottom - r.top - extent.cy) / 2;
  dc.ExtTextOut(x, y, 0, nullptr, text.c_str(), static_cast<int32_t>(text.size()));
  // The selected font is a local of this function, so it is deselected before it goes out of
  // scope.
  dc.SelectFont(nullptr);
}

uint32_t ColourFromWx(const wxColour& c) { return RGB(c.Red(), c.Green(), c.Blue()); }
// The inverse of ColourFromWx; bits above the lower 24 are dropped. 0x0000DC becomes red 220,
// green 0, blue 0.
wxColour WxFromColour(uint32_t c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// On cancel, colour and custom keep what the caller passed in. On OK a custom slot that the dialog
// leaves without a valid colour keeps its old value.
bool DesktopColorDialog(wxWindow* parent, uint32_t& colour, std::array<uint32_t, 16>& custom) {
  wxColourData data;
  data.SetChooseFull(true);
  data.SetColour(WxFromColour(colour));
  for (int i = 0; i < 16; ++i) data.SetCustomColour(i, WxFromColour(custom[static_cast<size_t>(i)]));
  wxColourDialog dialog(parent, &data);
  if (dialog.ShowModal() != wxID_OK) return false;
  const wxColourData& result = dialog.GetColourData();
  colour = ColourFromWx(result.GetColour());
  for (int i = 0; i < 16; ++i) {
    const wxColour c = result.GetCustomColour(i);
    if (c.IsOk()) custom[static_cast<size_t>(i)] = ColourFromWx(c);
  }
  return true;
}

// Not null at any time, because SetColorDialogRunner replaces a null runner by the desktop's
// dialog; ChooseMoreColors calls it unchecked.
std::atomic<ColorDialogRunner> g_dialogRunner{&DesktopColorDialog};

}  // namespace

// ---------------------------------------------------------------------------
// The palette without a window

ColorPaletteState::ColorPaletteState() : used(&GetUsedColorList()) {}

int32_t ColorPaletteState::UsedCount() const { return used ? static_cast<int32_t>(used->size()) : 0; }

// An index outside the list, as after the shared list has shrunk, gives transparent instead of
// reading past the end.
uint32_t ColorPaletteState::UsedColour(int32_t index) const {
  return index >= 0 && index < UsedCount() ? (*used)[static_cast<size_t>(index)] : kPaletteValueTransparent;
}

// The value reported to the owner for an item. "Automatic" is the word 0 here, not the colour it
// stands for; DisplayedValue gives that colour. "More Colors..." shares the custom colour's value,
// and no item (0) counts as transparent.
uint32_t ColorPaletteState::ItemValue(int32_t item) const {
  switch (item) {
    case kPaletteItemAutomatic: return 0;
    case kPaletteItemCustom:
    case kPaletteItemMore: return custom;
    case kPaletteItemTransparent: return kPaletteValueTransparent;
    case kPaletteItemRestore: return kPaletteValueRestore;
    default: break;
  }
  if (item >= kPaletteItemFirstSwatch && item <= kPaletteItemLastSwatch)
    return kPaletteSwatches[static_cast<size_t>(item - kPaletteItemFirstSwatch)];
  if (item >= kPaletteItemFirstUsed) return UsedColour(item - kPaletteItemFirstUsed);
  return kPaletteValueTransparent;
}

uint32_t ColorPaletteState::DisplayedValue(int32_t item) const {
  if (item == kPaletteItemNone) return kPaletteValueTransparent;
  if (item == kPaletteItemAutomatic) return automatic;
  return ItemValue(item);
}

uint32_t ColorPaletteState::SelectedValue() const {
  return selected >= kPaletteItemFirstUsed ? custom : ItemValue(selected);
}

// The three special words are matched whole and switch on the option of their row, so that the
// selection can be seen; the caller must then resize the window. Other values are stored in custom
// and looked up by their lower 24 bits, swatches before used colours. A colour found in neither
// stays on the custom item.
int32_t ColorPaletteState::SelectValue(uint32_t value) {
  if (value == 0) {
    options |= kPaletteShowAutomatic;
    return selected = kPaletteItemAutomatic;
  }
  if (value == kPaletteValueTransparent) {
    options |= kPaletteShowTransparent;
    return selected = kPaletteItemTransparent;
  }
  if (value == kPaletteValueRestore) {
    options |= kPaletteShowRestore;
    return selected = kPaletteItemRestore;
  }
  // Set before the search because SelectedValue reads custom when a used colour is selected. The
  // full word is kept, with the bits that the comparison below ignores.
  custom = value;
  selected = kPaletteItemCustom;
  const uint32_t bits = value & 0xFFFFFF;
  for (int32_t i = 0; i < kPaletteSwatchCount; ++i)
    if ((kPaletteSwatches[static_cast<size_t>(i)] & 0xFFFFFF) == bits) return selected = kPaletteItemFirstSwatch + i;
  for (int32_t i = 0; i < UsedCount(); ++i)
    if ((UsedColour(i) & 0xFFFFFF) == bits) return selected = kPaletteItemFirstUsed + i;
  return selected;
}

// Custom and "More Colors..." share one row and so one flag, which hides instead of shows. Item 0
// and numbers past the last used colour are not shown.
bool ColorPaletteState::IsItemShown(int32_t item) const {
  switch (item) {
    case kPaletteItemAutomatic: return (options & kPaletteShowAutomatic) != 0;
    case kPaletteItemCustom:
    case kPaletteItemMore: return !(options & kPaletteHideMore);
    case kPaletteItemTransparent: return (options & kPaletteShowTransparent) != 0;
    case kPaletteItemRestore: return (options & kPaletteShowRestore) != 0;
    default: return item >= kPaletteItemFirstSwatch && item <= LastItem();
  }
}

// The "Automatic" row takes 30 pixels: its 24-pixel cell with 3 above and below.
int32_t ColorPaletteState::GridTop() const { return (options & kPaletteShowAutomatic) ? 30 : 0; }

// Rounds up to whole rows of eight: no used colours give 0, 1 to 8 give 18 pixels, 9 give 36.
int32_t ColorPaletteState::UsedHeight() const { return (UsedCount() + 7) / 8 * S; }

RECT ColorPaletteState::GridRect() const {
  const int32_t t = GridTop();
  // The 42 is two rows of swatches (36) and a margin of 3 above and below.
  return RECT{0, t, 150, t + UsedHeight() + 42};
}

SIZE ColorPaletteState::WindowSize(SIZE edges) const {
  // 48 is the swatch grid of 42 and 6 more below the rows; 78 adds the 30 of "Automatic". With no
  // options and no used colours the height is 48 + 18 for "More Colors..." = 66. The rows counted
  // here must match those in ItemRect.
  int32_t height = UsedHeight() + ((options & kPaletteShowAutomatic) ? 78 : 48);
  if (!(options & kPaletteHideMore)) height += S;
  if (options & kPaletteShowTransparent) height += S;
  if (options & kPaletteShowRestore) height += S;
  return SIZE{kPaletteWidth + 2 * edges.cx, height + 2 * edges.cy};
}

RECT ColorPaletteState::ItemRect(int32_t item) const {
  if (!IsItemShown(item)) return RECT{0, 0, 0, 0};
  if (item == kPaletteItemAutomatic) return RECT{3, 3, 147, 27};
  if (item >= kPaletteItemFirstSwatch) {
    // Item 15 is n = 9, so column 1 of row 1; with "Automatic" shown (t = 30) its cell is {21, 51,
    // 39, 69}.
    const int32_t n = item - kPaletteItemFirstSwatch, c = n % 8, r = n / 8, t = GridTop();
    return RECT{3 + c * S, t + 3 + r * S, 21 + c * S, t + 21 + r * S};
  }
  // The rows below the grid follow each other; the custom colour's box
  // sits at the left end of the "More Colors..." row.
  int32_t y = GridRect().bottom;
  for (int32_t row : {kPaletteItemMore, kPaletteItemTransparent, kPaletteItemRestore}) {
    // A hidden row takes no height, so the rows after it move up.
    if (!IsItemShown(row)) continue;
    if (item == row) return RECT{3, y, 147, y + S};
    if (item == kPaletteItemCustom && row == kPaletteItemMore) return RECT{3, y, 21, y + S};
    y += S;
  }
  return RECT{0, 0, 0, 0};
}

// The inverse of ItemRect for the grid cells, by division instead of a search. The strip above the
// grid counts as "Automatic" over its full width, margins included; without that row t is 0 and
// the test cannot succeed.
int32_t ColorPaletteState::HitTest(POINT p, SIZE client) const {
  if (p.x < 0 || p.y < 0 || p.x >= client.cx || p.y >= client.cy) return kPaletteItemNone;
  const int32_t t = GridTop();
  if (p.y < t) return kPaletteItemAutomatic;
  const RECT grid = GridRect();
  if (p.y >= grid.bottom) {
    // Custom comes before "More Colors..." because its box lies inside that row's rectangle.
    // Hidden rows have an empty rectangle and cannot be hit.
    for (int32_t item : {kPaletteItemCustom, kPaletteItemMore, kPaletteItemTransparent, kPaletteItemRestore}) {
      const RECT r = ItemRect(item);
      if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return item;
    }
    return kPaletteItemNone;
  }
  // Integer division rounds towards zero, so without this test a point in the left or top margin
  // would fall into column or row 0.
  if (p.x < 3 || p.y < t + 3) return kPaletteItemNone;
  const int32_t c = (p.x - 3) / S, r = (p.y - t - 3) / S;
  if (c > 7) return kPaletteItemNone;
  // With t = 30 the point (25, 55) gives c = 22 / 18 = 1 and r = 22 / 18 = 1, so n = 9 and item
  // 15. The empty places after the last used colour and the bottom margin give an n past the end.
  const int32_t n = c + 8 * r;
  if (n >= kPaletteSwatchCount + UsedCount()) return kPaletteItemNone;
  return n + kPaletteItemFirstSwatch;
}

int32_t ColorPaletteState::NextItemForKey(int32_t h, int keyCode) const {
  const int32_t last = LastItem();
  // The item numbers are not in screen order, so the jumps between the grid and the rows are
  // listed by hand. With nothing hot, 0 becomes -1, which the final range check turns into "stay".
  auto left = [](int32_t x) {
    switch (x) {
      case 1: return 4;
      case 2: return 21;
      case 3: return 2;
      case 4: return 3;
      case 6: return 1;
      default: return x - 1;
    }
  };
  // Above the last item the walk wraps to the custom colour; the used
  // colours are reachable, not only the swatches.
  auto right = [last](int32_t x) {
    // Right runs 1, 6 up to the last item, 2, 3, 4 and back to 1; from nothing hot it starts at 1.
    if (x >= 5 || x == 0) return x + 1 > last ? 2 : x + 1;
    switch (x) {
      case 2: return 3;
      case 3: return 4;
      case 4: return 1;
      default: return 6;  // from 1
    }
  };
  auto step = [&](int32_t x) {
    switch (keyCode) {
      case WXK_HOME: return static_cast<int32_t>(kPaletteItemFirstSwatch);
      case WXK_END: return static_cast<int32_t>(kPaletteItemLastSwatch);
      case WXK_LEFT: return left(x);
      case WXK_UP:
        // One row up is eight items less. The first row (6 to 13) goes to "Automatic", and the
        // custom colour goes back to 14, the start of the second swatch row.
        if (x > 13) return x - 8;
        if (x >= 6) return 1;
        if (x == 2) return 14;
        return left(x);
      case WXK_RIGHT: return right(x);
      case WXK_DOWN:
        // With no used colours the last item is 21: down from 13 gives 21, while from 14 it would
        // give 22 and goes to the custom colour instead.
        if (x > 5) return x + 8 > last ? 2 : x + 8;
        return right(x);
      default: return x;
    }
  };
  int32_t next = step(h);
  // A hidden row is passed over by the same key (the walk always reaches a
  // shown swatch within a few steps).
  for (int guard = 0; guard < 8 && next != h && !IsItemShown(next) && next >= 0 && next <= last; ++guard) next = step(next);
  // If the walk ended outside the items or on a hidden one, the hot item stays where it was.
  // Normally it ends on a shown one: up from 8 with "Automatic" and "Transparent" hidden passes 1
  // and 4 and rests on 3.
  if (next < 0 || next > last || !IsItemShown(next)) return h;
  return next;
}

// ---------------------------------------------------------------------------
// Senders

namespace {
IColorPaletteMessages* PaletteOf(wxWindow* window) { return dynamic_cast<IColorPaletteMessages*>(window); }
}  // namespace

void SetColorPaletteOptions(wxWindow* window, uint32_t options, uint32_t automatic) {
  if (auto* p = PaletteOf(window)) p->SetColorOptions(options, automatic);
}
// Options are OR-ed in, so passing 0 changes the automatic colour and leaves the rows as they are.
void SetColorPaletteOptions(wxWindow* window, uint32_t automatic) { SetColorPaletteOptions(window, 0, automatic); }
void LinkColorPalettes(wxWindow* window, wxWindow* a, wxWindow* b) {
  if (auto* p = PaletteOf(window)) p->LinkColorWindows(a, b);
}
void SelectColorPaletteValue(wxWindow* window, uint32_t value) {
  if (auto* p = PaletteOf(window)) p->SelectColorValue(value);
}
uint32_t GetColorPaletteValue(wxWindow* window) {
  auto* p = PaletteOf(window);
  return p ? p->GetColorValue() : kPaletteValueTransparent;
}

ColorDialogRunner SetColorDialogRunner(ColorDialogRunner runner) {
  // Returns the runner that was installed before, so a caller can put it back afterwards.
  return g_dialogRunner.exchange(runner ? runner : &DesktopColorDialog);
}

std::array<uint32_t, 16> ReadCustomColors() {
  std::array<uint32_t, 16> colours;
  colours.fill(0xFFFFFF);
  uint8_t bytes[kCustomColorsSize];
  // The colours are filled with white beforehand, so a failed read returns the default and the
  // bytes are not looked at.
  if (!GetProfileBinary(kProfileSettings, kProfileCustomColors, bytes, kCustomColorsSize)) return colours;
  for (size_t i = 0; i < 16; ++i)
    colours[i] = static_cast<uint32_t>(bytes[4 * i]) | static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
                 static_cast<uint32_t>(bytes[4 * i + 2]) << 16 | static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
  return colours;
}

void WriteCustomColors(const std::array<uint32_t, 16>& colours) {
  uint8_t bytes[kCustomColorsSize];
  // The lowest byte goes first, whatever the machine's byte order: 0x00332211 is stored as 11 22
  // 33 00, the order ReadCustomColors puts together again.
  for (size_t i = 0; i < 16; ++i)
    for (size_t k = 0; k < 4; ++k) bytes[4 * i + k] = static_cast<uint8_t>(colours[i] >> (8 * k));
  WriteProfileBinary(kProfileSettings, kProfileCustomColors, bytes, kCustomColorsSize);
}

// ---------------------------------------------------------------------------
// The window

CColorPalette::CColorPalette(wxWindow* parent, wxWindowID id, uint32_t style, wxWindow* owner)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE),
      m_owner(owner) {
  (void)style;
  // The geometry is the same in both directions; only the texts read right
  // to left.
  SetLayoutDirection(wxLayout_LeftToRight);
  // The toolkit no longer erases the background, which avoids flicker; Paint therefore has to fill
  // the whole client area itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CColorPalette::OnPaint, this);
  Bind(wxEVT_MOTION, &CColorPalette::OnMotion, this);
  Bind(wxEVT_LEFT_DOWN, &CColorPalette::OnLeftDown, this);
  // The second press of a quick pair arrives as a double click, not as a press. Without this
  // binding its release would find no pressed item and be taken for a release elsewhere.
  Bind(wxEVT_LEFT_DCLICK, &CColorPalette::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CColorPalette::OnLeftUp, this);
  Bind(wxEVT_KEY_DOWN, &CColorPalette::OnKeyDown, this);
  // The toolkit requires a window that captures the mouse to handle the loss of it.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CColorPalette::OnCaptureLost, this);
  Measure();
}

CColorPalette::~CColorPalette() {
  // A window must not be destroyed while the toolkit still has it down as holding the mouse.
  if (HasCapture()) ReleaseMouse();
}

void CColorPalette::SelectColorValue(uint32_t value) {
  const int32_t before = m_state.selected;
  const uint32_t beforeValue = GetColorValue();
  const uint32_t beforeOptions = m_state.options;
  m_state.SelectValue(value);
  // Selecting a special value can switch on its row, which makes the palette taller.
  if (m_state.options != beforeOptions) Measure();
  Refresh(false);
  // Links hear of a real change and the owner of none, since the value came from outside. The
  // comparison also ends the echo between linked palettes.
  if (m_state.selected != before || GetColorValue() != beforeValue) TellLinks(GetColorValue());
}

void CColorPalette::SetColorOptions(uint32_t options, uint32_t automatic) {
  // Flags add up over several calls; this call cannot hide a row again.
  m_state.options |= options;
  m_state.automatic = automatic;
  Measure();
  Refresh(false);
}

// Each window goes into the first free place of the four; places whose window has been destroyed
// are free again, because the weak references clear themselves. When no place is free, the link is
// dropped.
void CColorPalette::LinkColorWindows(wxWindow* a, wxWindow* b) {
  for (wxWindow* window : {a, b}) {
    if (!window || window == this) continue;
    for (auto& link : m_links) {
      if (!link.get()) {
        link = window;
        break;
      }
    }
  }
}

uint32_t CColorPalette::GetColorValue() const { return m_state.SelectedValue(); }

void CColorPalette::Measure(SIZE edges) {
  const SIZE size = m_state.WindowSize(edges);
  SetMinSize(wxSize(size.cx, size.cy));
  SetSize(wxSize(size.cx, size.cy));
}

void CColorPalette::BeginTracking() {
  // The toolkit does not allow a window to capture the mouse twice, nor to release it without
  // holding it, so both calls ask first.
  if (!HasCapture()) CaptureMouse();
}

void CColorPalette::EndTracking() {
  if (HasCapture()) ReleaseMouse();
}

void CColorPalette::SetHot(int32_t item) {
  // Motion events come in great number; without this test each of them would repaint the palette.
  if (item == m_state.hot) return;
  m_state.hot = item;
  Refresh(false);
}

void CColorPalette::MouseMove(POINT point) {
  const wxSize client = GetClientSize();
  SetHot(m_state.HitTest(point, SIZE{client.x, client.y}));
}

void CColorPalette::MouseDown(POINT point) {
  const wxSize client = GetClientSize();
  // Points outside the window arrive while the palette holds the mouse, and such a press cancels
  // without touching the selection.
  if (point.x < 0 || point.y < 0 || point.x >= client.x || point.y >= client.y) {
    Notify(kMsgColorPaletteCancelled, GetColorValue());
    return;
  }
  const int32_t item = m_state.HitTest(point, SIZE{client.x, client.y});
  // Must be saved before the selection moves to the pressed item, as MouseUp puts it back when the
  // release lands elsewhere.
  m_selectionBeforePress = m_state.selected;
  m_state.pressed = item;
  if (item != kPaletteItemNone) m_state.selected = item;
  Refresh(false);
}

void CColorPalette::MouseUp(POINT point) {
  const wxSize client = GetClientSize();
  const int32_t item = m_state.HitTest(point, SIZE{client.x, client.y});
  const int32_t pressed = m_state.pressed;
  m_state.pressed = kPaletteItemNone;
  // A choice needs press and release on the same item. Pressing and releasing in a gap gives
  // "none" twice, passes this test and ends below without a choice.
  if (item != pressed) {
    m_state.selected = m_selectionBeforePress;
    Refresh(false);
    return;
  }
  if (item == kPaletteItemMore) {
    ChooseMoreColors();
    return;
  }
  if (item == kPaletteItemNone) return;
  Choose(item);
}

void CColorPalette::Choose(int32_t item) {
  // Read before custom is overwritten, as the custom item takes its value from there. Storing the
  // value in custom lets SelectedValue answer for a used colour without its index.
  const uint32_t value = m_state.ItemValue(item);
  m_state.selected = item;
  m_state.custom = value;
  m_selectionBeforePress = item;
  Refresh(false);
  // The owner's handler runs to its end inside Notify and TellLinks still uses the palette after
  // it, so the palette has to outlive the handler.
  Notify(kMsgColorPaletteChosen, value);
  TellLinks(value);
}

bool CColorPalette::Key(int keyCode) {
  switch (keyCode) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_SPACE:
      // Enter and Space act on the hot item, not the selected one. With nothing hot the key is
      // still used up, so it does not reach the window around the palette.
      if (m_state.hot == kPaletteItemMore) ChooseMoreColors();
      else if (m_state.hot != kPaletteItemNone) Choose(m_state.hot);
      return true;
    case WXK_ESCAPE: Notify(kMsgColorPaletteCancelled, GetColorValue()); return true;
    case WXK_HOME:
    case WXK_END:
    case WXK_LEFT:
    case WXK_RIGHT:
    case WXK_UP:
    case WXK_DOWN: SetHot(m_state.NextItemForKey(m_state.hot, keyCode)); return true;
    default: return false;
  }
}

void CColorPalette::ChooseMoreColors() {
  const bool tracking = HasCapture();
  // The mouse has to be released before the dialog opens, or the dialog would get no clicks; it is
  // captured again further down if it was held.
  EndTracking();
  wxWindow* focus = wxWindow::FindFocus();
  uint32_t colour = GetColorValue();
  // Automatic and transparent both have zero in the lower 24 bits and are no colour to start from,
  // so the dialog opens on the automatic colour instead.
  if ((colour & 0xFFFFFF) == 0) colour = m_state.automatic;
  colour &= 0xFFFFFF;
  // The stored set is kept beside the working copy, so the profile is written only when the dialog
  // changed a custom colour.
  const std::array<uint32_t, 16> stored = ReadCustomColors();
  std::array<uint32_t, 16> custom = stored;
  const bool chosen = g_dialogRunner.load()(this, colour, custom);
  wxWeakRef<wxWindow> self(this);
  if (focus) focus->SetFocus();
  if (!self) return;
  if (!chosen) {
    Notify(kMsgColorPaletteCancelled, GetColorValue());
    return;
  }
  // Black picked in the dialog is black chosen on purpose, not "automatic".
  colour &= 0xFFFFFF;
  if (colour == 0) colour = kColorExplicitBlack;
  // Counted before AppendUsedColor, which can lengthen the list this palette shows.
  const int32_t usedBefore = m_state.UsedCount();
  SelectColorValue(colour);
  AppendUsedColor(colour);
  // SelectColorValue has told the links but may have moved to a swatch or used colour of the same
  // value; a colour from the dialog is shown as the custom item.
  m_state.custom = colour;
  m_state.selected = kPaletteItemCustom;
  m_selectionBeforePress = kPaletteItemCustom;
  if (custom != stored) WriteCustomColors(custom);
  // The height depends on the number of used rows: going from 8 to 9 colours adds one, from 3 to 4
  // does not.
  if ((m_state.UsedCount() + 7) / 8 != (usedBefore + 7) / 8) Measure();
  Refresh(false);
  if (tracking && self && IsShownOnScreen()) BeginTracking();
  // Comes last, so the owner may close the pop-up in its handler: nothing of the palette is used
  // after it.
  Notify(kMsgColorPaletteChosen, colour);
}

void CColorPalette::Notify(uint32_t code, uint32_t value) {
  wxWindow* owner = m_owner ? m_owner : GetParent();
  if (!owner) return;
  wxCommandEvent event(EVT_ZQ_COLOR_PALETTE, GetId());
  event.SetEventObject(this);
  event.SetInt(static_cast<int>(code));
  // Where long has 64 bits, restore (0xFFFFFFFF) arrives as 4294967295 and not as -1; a receiver
  // gets the same word in both cases by casting to uint32_t.
  event.SetExtraLong(static_cast<long>(value));
  owner->GetEventHandler()->ProcessEvent(event);
}

void CColorPalette::TellLinks(uint32_t value) {
  // Two palettes linked to each other would tell each other for ever: a
  // palette that is telling its links takes no word back, and one that
  // hears its own value passes nothing on.
  if (m_telling) return;
  // The flag stops the passing on, not the receiving: if a linked palette answers,
  // SelectColorValue still runs here and may move the selection to another item with that colour.
  m_telling = true;
  for (auto& link : m_links)
    if (wxWindow* window = link.get())
      if (auto* target = PaletteOf(window)) target->SelectColorValue(value);
  m_telling = false;
}

void CColorPalette::RepaintItem(int32_t) { Refresh(false); }

void CColorPalette::OnMotion(wxMouseEvent& event) { MouseMove(POINT{event.GetX(), event.GetY()}); }
void CColorPalette::OnLeftDown(wxMouseEvent& event) { MouseDown(POINT{event.GetX(), event.GetY()}); }
void CColorPalette::OnLeftUp(wxMouseEvent& event) { MouseUp(POINT{event.GetX(), event.GetY()}); }
void CColorPalette::OnKeyDown(wxKeyEvent& event) {
  // Skipped keys go on to the toolkit's normal handling, so Tab, for example, is not swallowed.
  if (!Key(event.GetKeyCode())) event.Skip();
}
// Another window took the mouse (a menu, a switch to another program): the
// pop-up could no longer see a click outside it, so it counts as one.
void CColorPalette::OnCaptureLost(wxMouseCaptureLostEvent&) { Notify(kMsgColorPaletteCancelled, GetColorValue()); }

// ---------------------------------------------------------------------------
// Painting

void CColorPalette::Paint(IDrawDevice& dc) {
  const wxSize client = GetClientSize();
  const COLORREF face = PaletteSystemColour(wxSYS_COLOUR_BTNFACE);
  dc.FillSolidRect(RECT{0, 0, client.x, client.y}, face);

  // The selected and the hot cell.
  if (m_state.selected != kPaletteItemNone) {
    const RECT r = m_state.ItemRect(m_state.selected);
    // The rectangle is empty when the selected item's row is hidden, and then nothing is marked.
    if (r.right > r.left) {
      const bool hot = m_state.selected == m_state.hot;
      // The highlight colour is left out while the mouse is over the selected cell; the sunken
      // edge alone marks it then.
      dc.FillSolidRect(r, hot ? face : PaletteSystemColour(wxSYS_COLOUR_HIGHLIGHT));
      Edge(dc, r, true);
    }
  }
  if (m_state.hot != kPaletteItemNone && m_state.hot != m_state.selected) {
    const RECT r = m_state.ItemRect(m_state.hot);
    if (r.right > r.left) Edge(dc, r, false);
  }

  // The swatches, then the used colours from the third row on.
  const int32_t t = m_state.GridTop();
  const int32_t count = kPaletteSwatchCount + m_state.UsedCount();
  for (int32_t n = 0; n < count; ++n) {
    const int32_t c = n % 8, r = n / 8;
    // The box lies 3 pixels inside its cell, so the fill and edges drawn before remain visible
    // around it. The offsets must stay in step with ItemRect.
    const RECT box{6 + c * S, t + 6 + r * S, 18 + c * S, t + 18 + r * S};
    dc.FillSolidRect(box, m_state.ItemValue(n + kPaletteItemFirstSwatch) & 0xFFFFFF);
    FrameBox(dc, box, kDarkGrey);
  }

  const DrawFont font = ToDrawFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(PaletteSystemColour(wxSYS_COLOUR_BTNTEXT));
  // The former alignment is kept and put back at the end. The palette's own layout is forced left
  // to right, so the reading direction has to be given to the text here.
  const uint32_t align = dc.SetTextAlign(IsRightToLeftLayout() ? TA_RTLREADING : 0);

  if (m_state.IsItemShown(kPaletteItemAutomatic)) {
    FrameBox(dc, RECT{6, 6, 144, 24}, kDarkGrey);
    ColourBox(dc, RECT{10, 9, 22, 21}, m_state.automatic);
    TextIn(dc, font, PaletteText("txtColorAutomatic", "Automatic"), RECT{24, 6, 144, 24}, true);
  }
  if (m_state.IsItemShown(kPaletteItemMore)) {
    const RECT more = m_state.ItemRect(kPaletteItemMore);
    const RECT box = m_state.ItemRect(kPaletteItemCustom);
    ColourBox(dc, RECT{box.left + 3, box.top + 3, box.left + 15, box.top + 15},
              m_state.custom ? m_state.custom : m_state.automatic);
    TextIn(dc, font, PaletteText("txtColorMore", "More Colors..."), RECT{box.right, more.top, more.right, more.bottom}, true);
  }
  if (m_state.IsItemShown(kPaletteItemTransparent)) {
    const RECT r = m_state.ItemRect(kPaletteItemTransparent);
    DottedBox(dc, RECT{r.left + 3, r.top + 3, r.left + 15, r.top + 15});
    TextIn(dc, font, PaletteText("txtColorTransparent", "Transparent / No Color"), RECT{r.left + 18, r.top, r.right, r.bottom},
           true);
  }
  if (m_state.IsItemShown(kPaletteItemRestore)) {
    const RECT r = m_state.ItemRect(kPaletteItemRestore);
    ColourBox(dc, RECT{r.left + 3, r.top + 3, r.left + 15, r.top + 15}, kPaletteValueRestore);
    TextIn(dc, font, PaletteText("txtColorRestore", "Restore"), RECT{r.left + 18, r.top, r.right, r.bottom}, true);
  }
  dc.SetTextAlign(align);
}

void CColorPalette::OnPaint(wxPaintEvent&) {
  // The toolkit needs the paint DC created in each paint event, even when the window is empty and
  // nothing is drawn, so it stands before the size test.
  wxPaintDC paint(this);
  const wxSize size = GetClientSize();
  if (size.x <= 0 || size.y <= 0) return;
  PaintThroughDevice(*this, paint, [this](IDrawDevice& device) { Paint(device); });
}

void RegisterColorPaletteControl() {
  RegisterControlClassFactory("ColorPalette", [](wxWindow* parent, int id, uint32_t style) -> wxWindow* {
    // No owner is given, so a palette made this way reports to its parent, which as the parent
    // window also deletes it.
    return new CColorPalette(parent, id, style);
  });
}
