/*
 * Draws a check box with the grid's own cell painter and turns mouse and Space presses into state
 * changes. A press goes through BeginPress, MovePress and EndPress, or through key down and key
 * up, and the check flips only at the release. The pressed bit is the look at this moment, while
 * m_tracking lasts for the whole mouse press, even when the pointer leaves the box. Changes by the
 * user or Click are sent to the parent through Notify; SetCheck and SetTextW change the state
 * silently.
 */
#include "controls/grid/GridCheckBox.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include <algorithm>

#include "controls/WindowHandle.h"
#include "controls/grid/GridCellPainter.h"
#include "controls/grid/GridWindow.h"
#include "controls/WindowUtils.h"
#include "foundation/drawing/CairoDevice.h"
#include "foundation/text/PackedText.h"
#include "platform/CairoCanvas.h"

wxDEFINE_EVENT(EVT_ZQ_CHECKBOX, wxCommandEvent);

namespace {

bool IsCheckedCharacter(char16_t c) { return c == u'1' || c == u'T' || c == u'Y' || c == u't' || c == u'y'; }

}  // namespace

CCheckBox::CCheckBox(wxWindow* parent, wxWindowID id, COLORREF textColour, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE | wxWANTS_CHARS), m_textColour(textColour) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_font = GridDrawFontOf(parent ? parent->GetFont() : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  Bind(wxEVT_PAINT, &CCheckBox::OnPaint, this);
  Bind(wxEVT_KEY_DOWN, &CCheckBox::OnKeyDown, this);
  Bind(wxEVT_KEY_UP, &CCheckBox::OnKeyUp, this);
  Bind(wxEVT_LEFT_DOWN, &CCheckBox::OnLeftDown, this);
  // The second press of a quick pair arrives as a double click instead of a button down, so
  // without this binding it would be lost.
  Bind(wxEVT_LEFT_DCLICK, &CCheckBox::OnLeftDown, this);
  Bind(wxEVT_MOTION, &CCheckBox::OnMotion, this);
  Bind(wxEVT_LEFT_UP, &CCheckBox::OnLeftUp, this);
  Bind(wxEVT_SET_FOCUS, &CCheckBox::OnFocus, this);
  Bind(wxEVT_KILL_FOCUS, &CCheckBox::OnFocus, this);
  // wxWidgets requires a window that captures the mouse to handle its loss. The press is dropped
  // without a toggle.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    m_tracking = false;
    SetPressed(false);
  });
}

// The parent window owns the returned box and destroys it with its other children.
CCheckBox* CreateCheckBox(wxWindow* parent, int id, uint32_t style, const wxPoint& pos, const wxSize& size) {
  (void)style;
  return new CCheckBox(parent, id, 0, pos, size);
}

// Handlers run before this returns, so callers set the final state first. A handler must not
// delete the box directly: OnKeyUp and EndPress still repaint it afterwards.
void CCheckBox::Notify(int code) {
  wxCommandEvent event(EVT_ZQ_CHECKBOX, GetId());
  event.SetEventObject(this);
  event.SetInt(code);
  event.SetExtraLong(GetCheck() ? 1 : 0);
  GetEventHandler()->ProcessEvent(event);
}

void CCheckBox::SetCheck(bool checked) {
  const uint32_t state = checked ? (m_state | kCheckBoxChecked) : (m_state & ~kCheckBoxChecked);
  if (state == m_state) return;
  m_state = state;
  Refresh(false);
}

void CCheckBox::SetPressed(bool pressed) {
  m_state = pressed ? (m_state | kCheckBoxPressed) : (m_state & ~kCheckBoxPressed);
  // A press set by code with the button up takes no capture, as no release would follow to end it.
  // m_tracking stays unset, so EndPress then frees the mouse without toggling.
  if (pressed && wxGetMouseState().LeftIsDown() && !HasCapture()) CaptureMouse();
  Refresh(false);
}

bool CCheckBox::Click(bool checked, bool checkOnly) {
  const bool target = checkOnly ? true : checked;
  if (target == GetCheck()) return false;
  SetCheck(target);
  Notify(kCheckBoxClickedCode);
  return true;
}

void CCheckBox::SetTextW(std::u16string_view text) {
  bool checked = false;
  if (!text.empty()) {
    checked = IsCheckedCharacter(text.front());
    // The first character is dropped even when it is no state character: "Yes" gives a checked box
    // labelled "es", "abc" an unchecked one labelled "bc".
    m_label.assign(text.substr(1));
  } else {
    m_label.clear();
  }
  m_state = checked ? (m_state | kCheckBoxChecked) : (m_state & ~kCheckBoxChecked);
  Refresh(false);
}

std::u16string CCheckBox::GetTextW() const {
  std::u16string text(1, GetCheck() ? u'1' : u'0');
  text += m_label;
  return text;
}

int32_t CCheckBox::GetTextInto(char16_t* buffer, int32_t size) const {
  const std::u16string text = GetTextW();
  if (buffer && size > 0) {
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
  }
  // Counts the state character, label and terminator, whatever was copied. For "1abc" and size 3
  // the buffer gets "1a" and a terminator, and the result is 5.
  return static_cast<int32_t>(m_label.size()) + 2;
}

bool CCheckBox::SetFont(const wxFont& font) {
  // Both fonts must change: DoGetBestSize measures with the control's font, PaintTo draws with
  // m_font.
  const bool changed = wxControl::SetFont(font);
  SetDrawFont(GridDrawFontOf(font));
  return changed;
}

void CCheckBox::SetDrawFont(const DrawFont& font) {
  m_font = font;
  m_fontSet = true;
  Refresh(false);
}

bool CCheckBox::Enable(bool enable) {
  const bool changed = wxControl::Enable(enable);
  Refresh(false);
  return changed;
}

wxSize CCheckBox::DoGetBestSize() const {
  const wxSize text = GetTextExtent(ToWxString(m_label));
  // A label 40 wide and 16 high gives 58 by 20; an empty label gives a width of 17.
  return wxSize(15 + (m_label.empty() ? 2 : text.x + 3), std::max(17, text.y + 4));
}

bool CCheckBox::IsInside(wxPoint at) const { return wxRect(GetClientSize()).Contains(at); }

// ---------------------------------------------------------------------------
// Painting

void CCheckBox::PaintTo(IDrawDevice& dc, bool focused) {
  const wxSize size = GetClientSize();
  const RECT client{0, 0, size.x, size.y};
  CGridCellPainter painter;
  painter.colours = GridColoursFromSystem();
  painter.dc = &dc;
  painter.SetBaseFont(m_font);
  painter.rect = client;
  painter.rightToLeft = GetLayoutDirection() == wxLayout_RightToLeft;
  painter.columnFlags = kGridCellCheck << kGridColKindShift;
  painter.foreground = IsEnabled() ? m_textColour : painter.colours.grayText;
  // The pushed look while held, and greyed while disabled.
  painter.readOnly = IsPressed() || !IsEnabled();
  // Must outlive PaintContent, because cellText is only a pointer.
  TextBuffer text;
  SetPackedFromWide(text, GetTextW().c_str());
  painter.cellText = GetPacked(text);
  dc.FillSolidRect(client, background ? background() : painter.colours.window);
  painter.PaintContent();
  if (focused && size.x > 2 && size.y > 2) {
    // The dotted focus mark, one pixel inside.
    DrawDottedFrame(dc, RECT{1, 1, size.x - 1, size.y - 1});
  }
}

void CCheckBox::OnPaint(wxPaintEvent&) {
  // Created before the size check because wxWidgets needs a paint DC in each paint handler, even
  // when nothing is drawn.
  wxPaintDC dc(this);
  const wxSize size = GetClientSize();
  if (size.x <= 0 || size.y <= 0) return;
  PaintThroughDevice(*this, dc, [this](IDrawDevice& device) { PaintTo(device, HasFocus()); });
}

// ---------------------------------------------------------------------------
// Keys, mouse and focus

void CCheckBox::OnKeyDown(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (key == WXK_SPACE && !event.ControlDown() && !event.AltDown()) {
    // Key repeats while Space is held end here without another repaint.
    if (!IsPressed()) {
      m_state |= kCheckBoxPressed;
      SetFocus();
      Refresh(false);
    }
    return;
  }
  if (forwardKey && forwardKey(key, event.ShiftDown(), event.ControlDown(), event.AltDown())) return;
  event.Skip();
}

void CCheckBox::OnKeyUp(wxKeyEvent& event) {
  if (event.GetKeyCode() != WXK_SPACE) {
    event.Skip();
    return;
  }
  // Only the Space this box saw go down: a key-up left over from a key that
  // opened the box changes nothing.
  if (!IsPressed()) return;
  m_state &= ~kCheckBoxPressed;
  m_state ^= kCheckBoxChecked;
  Notify(kCheckBoxClickedCode);
  Refresh(false);
}

void CCheckBox::BeginPress(wxPoint at, bool capture) {
  (void)at;
  m_tracking = true;
  m_state |= kCheckBoxPressed;
  Refresh(false);
  SetFocus();
  if (capture && !HasCapture()) CaptureMouse();
}

void CCheckBox::MovePress(wxPoint at) {
  if (!m_tracking) return;
  const bool inside = IsInside(at);
  if (inside == IsPressed()) return;
  m_state = inside ? (m_state | kCheckBoxPressed) : (m_state & ~kCheckBoxPressed);
  Refresh(false);
}

void CCheckBox::EndPress(wxPoint at) {
  if (HasCapture()) ReleaseMouse();
  // Kept in a local because the press must be over before Notify runs. A release with no press
  // before it toggles nothing.
  const bool tracking = m_tracking;
  m_tracking = false;
  m_state &= ~kCheckBoxPressed;
  if (tracking && IsInside(at)) {
    m_state ^= kCheckBoxChecked;
    Notify(kCheckBoxClickedCode);
  }
  Refresh(false);
}

void CCheckBox::OnLeftDown(wxMouseEvent& event) { BeginPress(event.GetPosition()); }

void CCheckBox::OnMotion(wxMouseEvent& event) { MovePress(event.GetPosition()); }

void CCheckBox::OnLeftUp(wxMouseEvent& event) { EndPress(event.GetPosition()); }

void CCheckBox::OnFocus(wxFocusEvent& event) {
  if (event.GetEventType() == wxEVT_KILL_FOCUS) {
    // Ends the press, so a button or Space released after the focus has gone does not toggle the
    // box.
    m_tracking = false;
    m_state &= ~kCheckBoxPressed;
    Refresh(false);
    Notify(kCheckBoxFocusLostCode);
  } else {
    Refresh(false);
  }
  event.Skip();
}
