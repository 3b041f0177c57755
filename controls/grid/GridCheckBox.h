#pragma once
// The "CheckBox" control: a check box that draws itself as the grid draws
// its check-box cells (the same 13-pixel box, tick and label), so that a
// cell being edited looks like the cell it covers. The grid's check-box
// cells edit through it; dialogs may place it like any other control.
//
// Its state is two bits, as the window style of the class keeps them:
// kCheckBoxChecked and kCheckBoxPressed (the pushed look while the mouse
// button or Space is held). A disabled box draws pushed and greyed.
//
// Its text is the state and the label in one: "1label" / "0label". Setting
// it, the first character decides the state ('1', 'T', 'Y', 't', 'y' check
// the box) and the rest is the label; an empty text unchecks the box and
// clears the label.
//
// What the parent hears comes as EVT_ZQ_CHECKBOX (a command event with the
// control's id; GetInt() the code, as WM_COMMAND carries it):
// kCheckBoxClickedCode (BN_CLICKED) when the state changed by the user or
// Click, kCheckBoxFocusLostCode (7) when the box lost the focus.
//
// Main thread only.

#include <wx/control.h>
#include <wx/event.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/drawing/DrawDevice.h"
#include "platform/WinTypes.h"

inline constexpr uint32_t kCheckBoxChecked = 0x1;
inline constexpr uint32_t kCheckBoxPressed = 0x1000;
inline constexpr int kCheckBoxClickedCode = 0;
inline constexpr int kCheckBoxFocusLostCode = 7;

wxDECLARE_EVENT(EVT_ZQ_CHECKBOX, wxCommandEvent);

class CCheckBox : public wxControl {
 public:
  // textColour: the creating cell's text colour (COLORREF).
  CCheckBox(wxWindow* parent, wxWindowID id, COLORREF textColour = 0, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize);

  // The state bits (kCheckBoxChecked, kCheckBoxPressed).
  uint32_t GetState() const noexcept { return m_state; }
  // BM_GETCHECK / BM_SETCHECK (repaints when it changed; no notice).
  bool GetCheck() const noexcept { return (m_state & kCheckBoxChecked) != 0; }
  void SetCheck(bool checked);
  // BM_SETSTATE: the pushed look; set while the left button is down, the
  // box takes the mouse until it is released.
  void SetPressed(bool pressed);
  bool IsPressed() const noexcept { return (m_state & kCheckBoxPressed) != 0; }
  // BM_CLICK: checkOnly false sets the state to `checked`; checkOnly true
  // checks an unchecked box and leaves a checked one. A change repaints
  // and notifies kCheckBoxClickedCode. True when the state changed.
  bool Click(bool checked, bool checkOnly = false);

  // 0x91B: the state character and the label.
  void SetTextW(std::u16string_view text);
  // 0x91C: '0' or '1' and the label.
  std::u16string GetTextW() const;
  // 0x91D into the caller's buffer of `size` units: cut to fit and always
  // terminated (nothing is written for size 0). The label length + 2.
  int32_t GetTextInto(char16_t* buffer, int32_t size) const;
  // WM_GETTEXTLENGTH: the label's length + 1 (room for the state).
  int32_t GetTextLength() const noexcept { return static_cast<int32_t>(m_label.size()) + 1; }
  const std::u16string& Label() const noexcept { return m_label; }
  COLORREF TextColour() const noexcept { return m_textColour; }

  // The font of the label (WM_SETFONT).
  bool SetFont(const wxFont& font) override;
  void SetDrawFont(const DrawFont& font);
  bool Enable(bool enable = true) override;

  // Keys other than Space: the grid over the box takes them (message
  // 10927); true when it did. Unset, they go to the toolkit.
  std::function<bool(int key, bool shift, bool ctrl, bool alt)> forwardKey;
  // The background (COLORREF): by default the window colour; the grid's
  // editor gives the colour of its current cell.
  std::function<COLORREF()> background;

  // A press of the left button at that client point: pushed, focused, and
  // (with capture) the mouse held until the release. The grid that opened
  // the box under the mouse keeps the mouse itself and hands on the moves
  // and the release of that press.
  void BeginPress(wxPoint at, bool capture = true);
  void MovePress(wxPoint at);
  // Released at that point: toggles (and notifies) when inside.
  void EndPress(wxPoint at);

  // Painting into any device (client coordinates); the control paints
  // through it.
  void PaintTo(IDrawDevice& dc, bool focused);

  bool AcceptsFocus() const override { return true; }

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void Notify(int code);
  void OnPaint(wxPaintEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnKeyUp(wxKeyEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnFocus(wxFocusEvent& event);
  bool IsInside(wxPoint at) const;

  uint32_t m_state = 0;
  bool m_tracking = false;  // a press of the left button is going on
  std::u16string m_label;
  COLORREF m_textColour;
  DrawFont m_font;
  bool m_fontSet = false;
};

// The class "CheckBox" (style WS_CHILD: nothing of its own).
CCheckBox* CreateCheckBox(wxWindow* parent, int id, uint32_t style, const wxPoint& pos = wxDefaultPosition,
                          const wxSize& size = wxDefaultSize);
