#pragma once
// The combo classes with set-up and drawing of their own, over CComboBase:
//
// - "Country": a list of the ISO 3166-1 countries (code, then the English
//   name), the code shown on the face. With style kCountryStartOnUser it
//   starts on the user's country, and a code it does not know falls back to
//   it. Its text is always the two-letter code (3 with the terminator).
// - "LineStyle" and "ArrowStyle": lists of samples instead of texts. A row's
//   data word is the line pattern, or the arrow style (data modulo 5); the
//   face shows the current row's sample in the sample colour, greyed while
//   the control is disabled. They fill themselves with every pattern or
//   style; an owner that wants fewer resets the list and adds its own.
//
// Main thread only.

#include <string>

#include "controls/Combo.h"

// The territory of the user's locale (LC_ALL, LC_MESSAGES, LANG: "de_CH.UTF-8"
// gives "CH"), at most 10 characters; empty when none names one.
std::string UserCountryCode();

class CCountryCombo final : public CComboBase {
 public:
  CCountryCombo(wxWindow* parent, wxWindowID id, uint32_t style, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);
  // 0x91B: selects the country of that code (the user's when unknown and
  // the style asks for it).
  void SetTextW(std::u16string_view text) override;
  // 0x91C: the current code.
  std::u16string GetTextW() const override;
  // WM_GETTEXTLENGTH: always 3.
  static constexpr int32_t GetTextLength() { return 3; }
  // 0x91A: the code into the caller's buffer of `size` units (cut to fit,
  // always terminated); the units the whole code needs with its terminator.
  int32_t GetTextInto(char16_t* buffer, int32_t size) const;

 private:
  bool SelectCode(const std::string& code);
};

class CSampleCombo final : public CComboBase {
 public:
  // arrows: "ArrowStyle", else "LineStyle".
  CSampleCombo(wxWindow* parent, wxWindowID id, uint32_t style, bool arrows, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);
  bool IsArrowStyle() const noexcept { return m_arrows; }
  // 0x934: the sample colour (a colour value; 0x2000000 explicit black).
  void SetSampleColour(uint32_t colour);
  uint32_t GetSampleColour() const noexcept { return m_colour; }
  // A sample of a data word in the device, from x1 to x2 at y.
  void DrawSample(IDrawDevice& dc, uintptr_t data, uint32_t colour, int32_t x1, int32_t x2, int32_t y) const;

  bool DrawFace(ComboFaceRecord& record) override;
  bool PaintCell(GridCellContext& cell) override;

 private:
  bool m_arrows;
  uint32_t m_colour = 0x2000000;
};

CComboBase* CreateCountryCombo(wxWindow* parent, int id, uint32_t style, const wxPoint& pos = wxDefaultPosition,
                               const wxSize& size = wxDefaultSize);
CComboBase* CreateLineStyleCombo(wxWindow* parent, int id, uint32_t style, const wxPoint& pos = wxDefaultPosition,
                                 const wxSize& size = wxDefaultSize);
CComboBase* CreateArrowStyleCombo(wxWindow* parent, int id, uint32_t style, const wxPoint& pos = wxDefaultPosition,
                                  const wxSize& size = wxDefaultSize);
