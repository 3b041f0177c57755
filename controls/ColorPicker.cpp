/*
 * Shows a colour on a combo's face and lets the user change it in a palette held in a pop-up
 * window. The palette's state is the single record of the current colour: the picker forwards
 * values to it and reads them back when it paints. A key or a press opens the pop-up; the palette
 * then answers with an event, upon which the picker closes, repaints and sends its own event to
 * the parent. The picker keeps its own open flag beside the base combo's flags.
 * InstallColorControls must run before dialogs can make these controls by class name.
 */
#include "controls/ColorPicker.h"

#include <wx/display.h>
#include <wx/settings.h>

#include <algorithm>

#include "controls/ControlClasses.h"
#include "controls/DataTip.h"
#include "controls/DialogHooks.h"
#include "foundation/text/Unicode.h"
#include "localisation/LanguageDictionary.h"
#include "localisation/LanguagePacks.h"
#include "objects/lines/ColorValue.h"
#include "objects/lines/UsedColors.h"

namespace {

// Colours are 0xBBGGRR, so the quarters are green, blue, red and yellow, read from the top left.
// The halves share mx and my, so an odd width or height leaves no gap: left 2 and right 13 give mx
// 7, with quarters 5 and 6 wide.
void PickerFourColours(IDrawDevice& dc, const RECT& r) {
  const int32_t mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
  dc.FillSolidRect(RECT{r.left, r.top, mx, my}, 0xC000);
  dc.FillSolidRect(RECT{mx, r.top, r.right, my}, 0xDC0000);
  dc.FillSolidRect(RECT{r.left, my, mx, r.bottom}, 0xDC);
  dc.FillSolidRect(RECT{mx, my, r.right, r.bottom}, 0xFFFF);
}

void PickerDottedBox(IDrawDevice& dc, const RECT& r) { DrawDottedFrame(dc, r); }

}  // namespace

// The two low style bits are replaced by the list type, whatever the caller passes, so the base
// makes no edit child and the face is left to DrawFace.
CColorPicker::CColorPicker(wxWindow* parent, wxWindowID id, uint32_t style, const wxPoint& pos, const wxSize& size)
    : CComboBase(parent, id, CBS_DROPDOWNLIST | (style & ~3u), pos, size) {
  m_popup = new wxPopupWindow(this, wxBORDER_SIMPLE);
  m_popup->SetLayoutDirection(wxLayout_LeftToRight);
  m_palette = new CColorPalette(m_popup, wxID_ANY, style & 0xF0, this);
  m_palette->Move(0, 0);
  Bind(EVT_ZQ_COLOR_PALETTE, &CColorPicker::OnPaletteEvent, this);
}

CColorPicker::~CColorPicker() {
  // Tracking stops here, while the palette still exists; the child windows are destroyed after
  // this body.
  if (m_palette) m_palette->EndTracking();
  // The next picker may serve another document: its colours are collected
  // anew.
  ResetUsedColors();
}

// The face has no copy of the colour, so each change to the palette's state needs a repaint of the
// picker too.
void CColorPicker::SelectColorValue(uint32_t value) {
  m_palette->SelectColorValue(value);
  Refresh(false);
}

void CColorPicker::SetColorOptions(uint32_t options, uint32_t automatic) {
  m_palette->SetColorOptions(options, automatic);
  Refresh(false);
}

void CColorPicker::LinkColorWindows(wxWindow* a, wxWindow* b) { m_palette->LinkColorWindows(a, b); }

uint32_t CColorPicker::GetColorValue() const { return m_palette->GetColorValue(); }

void CColorPicker::OpenDropDown() {
  if (m_open) return;
  RefreshUsedColors(GetActiveColorDocument());
  // The list may have changed since the choice: its cell is found again.
  ColorPaletteState& state = m_palette->State();
  if (state.selected >= kPaletteItemFirstUsed) state.SelectValue(state.custom);
  // The used colours were just refreshed and can change the palette's size, so it is measured
  // before the pop-up takes that size.
  m_palette->Measure();
  const wxSize inner = m_palette->GetSize();
  m_popup->SetClientSize(inner);
  m_palette->Move(0, 0);
  // Below the face, at its left edge (its right edge right to left), kept
  // on the display; above the face when there is no room below.
  const wxRect face = GetScreenRect();
  const int display = wxDisplay::GetFromWindow(this);
  const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  const wxSize outer = m_popup->GetSize();
  int x = IsRightToLeft() ? face.GetRight() + 1 - outer.x : face.x;
  int y = face.GetBottom() + 1;
  // The list moves above only when it overflows below and fits above. With a display from 0 to
  // 1040, a face from 1000 to 1020 and a pop-up 200 high, y starts at 1021; 1221 passes 1040 and
  // 800 is on the display, so y becomes 800.
  if (y + outer.y > area.GetBottom() + 1 && face.y - outer.y >= area.y) y = face.y - outer.y;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow. A pop-up wider than the display then starts at its left edge.
  x = std::clamp(x, area.x, std::max(area.x, area.GetRight() + 1 - outer.x));
  m_popup->Move(x, y);
  m_palette->State().hot = m_palette->State().selected;
  m_open = true;
  m_popup->Show();
  m_palette->Refresh(false);
  m_palette->BeginTracking();
  Refresh(false);
}

void CColorPicker::CloseDropDown(bool leaveFocus) {
  if (!m_open) return;
  // Cleared before the pop-up hides and the focus moves: both can raise focus events that lead
  // back here, and the nested call must return at once.
  m_open = false;
  m_palette->EndTracking();
  m_popup->Hide();
  if (!leaveFocus && wxWindow::FindFocus() != this) SetFocus();
  Refresh(false);
}

bool CColorPicker::OnKey(int keyCode, bool shift, bool ctrl) {
  (void)shift, (void)ctrl;
  if (m_open) {
    // The false answer lets the base's key handler move the focus on after the close. Other keys
    // belong to the palette while it is open, whether it uses them or not.
    if (keyCode == WXK_TAB) {
      CloseDropDown(false);
      return false;
    }
    m_palette->Key(keyCode);
    return true;
  }
  switch (keyCode) {
    case WXK_DOWN:
    case WXK_UP:
    case WXK_F4:
    case WXK_SPACE:
    case WXK_RETURN:
      OpenDropDown();
      return true;
    default: return false;
  }
}

void CColorPicker::OnPaletteEvent(wxCommandEvent& event) {
  if (event.GetEventObject() != m_palette) {
    event.Skip();
    return;
  }
  // The pop-up is closed and the focus is back on the face before the parent hears of the choice,
  // so its handler may open another window.
  CloseDropDown(false);
  Refresh(false);
  wxCommandEvent notice(EVT_ZQ_COLOR_PALETTE, GetId());
  notice.SetEventObject(this);
  notice.SetInt(event.GetInt());
  notice.SetExtraLong(event.GetExtraLong());
  if (wxWindow* parent = GetParent()) parent->GetEventHandler()->ProcessEvent(notice);
}

bool CColorPicker::DrawFace(ComboFaceRecord& record) {
  IDrawDevice& dc = *record.dc;
  const RECT button = ButtonRect();
  const wxSize size = GetClientSize();
  const RECT face{1, 1, button.right > button.left ? button.left - 1 : size.x - 1, size.y - 1};
  dc.FillSolidRect(face, 0xFFFFFF);
  const RECT box{face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
  // A face too small for a swatch stays white. The answer is still true, which keeps the base from
  // drawing its own text.
  if (box.right <= box.left || box.bottom <= box.top) return true;
  const ColorPaletteState& state = m_palette->State();
  uint32_t colour = state.selected == kPaletteItemAutomatic ? state.automatic : state.SelectedValue();
  // The whole value is compared before the transparent bit is tested, so the four colours win even
  // if that bit is part of the value.
  if (colour == kPaletteValueRestore) {
    PickerFourColours(dc, box);
  } else if (colour & kPaletteValueTransparent) {
    PickerDottedBox(dc, box);
    // The dotted box counts as white when the contrasting text colour is worked out below.
    colour = 0xFFFFFF;
  } else {
    dc.FillSolidRect(box, colour & 0xFFFFFF);
  }
  if (state.selected == kPaletteItemAutomatic) {
    const char* key = ActiveDictionary().GetMessage("txtColorAutomatic");
    const std::u16string text = Utf8ToU16(key && *key ? key : "Automatic");
    DrawFont font = ToDrawFont(GetFont());
    dc.SelectFont(&font);
    dc.SetBkMode(TRANSPARENT);
    const SIZE extent = dc.GetTextExtent(text.c_str(), static_cast<int32_t>(text.size()));
    int32_t x = box.left + (box.right - box.left - extent.cx) / 2;
    if (box.right - box.left >= 20) ++x;
    const int32_t y = box.top + (box.bottom - box.top - extent.cy) / 2;
    const int32_t length = static_cast<int32_t>(text.size());
    // Set before SaveDC, so RestoreDC does not undo it; the old alignment is put back by hand
    // afterwards.
    const uint32_t align = dc.SetTextAlign(IsRightToLeft() ? TA_RTLREADING : 0);
    dc.SaveDC();
    dc.IntersectClipRect(box);
    if (colour == kPaletteValueRestore) {
      // A white halo keeps the word readable on the four colours.
      dc.SetTextColor(0xFFFFFF);
      const POINT offsets[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
      for (const POINT& o : offsets) dc.ExtTextOut(x + o.x, y + o.y, 0, nullptr, text.c_str(), length);
    }
    dc.SetTextColor(ContrastColor(colour == kPaletteValueRestore ? 0xFFFFFF : colour) & 0xFFFFFF);
    dc.ExtTextOut(x, y, 0, nullptr, text.c_str(), length);
    dc.RestoreDC();
    dc.SetTextAlign(align);
    // The device holds a pointer to the local font, so it is let go before the font leaves scope.
    dc.SelectFont(nullptr);
  }
  return true;
}

void InstallColorControls() {
  RegisterColorPaletteControl();
  RegisterControlClassFactory("ColorPicker", [](wxWindow* parent, int id, uint32_t style) -> wxWindow* {
    return new CColorPicker(parent, id, style);
  });
  // The current hooks are read, two are replaced and the set is written back, so hooks installed
  // by other controls stay in force.
  DialogHooks hooks = GetDialogHooks();
  hooks.linkColor = [](wxWindow& control, wxWindow* a, wxWindow* b, wxWindow* c) {
    LinkColorPalettes(&control, a, b);
    if (c) LinkColorPalettes(&control, c, nullptr);
  };
  // The value a dialog gives is the colour "Automatic" stands for; the
  // dialog selects a value with the select message.
  hooks.setColor = [](wxWindow& control, uint32_t colour) { SetColorPaletteOptions(&control, colour); };
  SetDialogHooks(hooks);
}
