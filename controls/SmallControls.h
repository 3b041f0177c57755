#pragma once
// Small controls the others share: the "StaticW" label and the tab host.
//
// "StaticW": the program's label. It shows UTF-16 text whole, with "&"
// marking the mnemonic letter ("&&" shows one "&"), on the button face or
// transparent over its parent, wrapped to its width or on one line ending
// with an ellipsis. Resting the mouse on it asks its parent for a tip
// (EVT_STATICW_HOVER, the hover notice 0x928: the event's id is the label's,
// its object the label); the parent shows it in the DataTip.

#include <wx/control.h>
#include <wx/notebook.h>
#include <wx/panel.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "controls/HoverTracker.h"

// Styles of the label (the program's numbers).
inline constexpr uint32_t kStaticNoPrefix = 0x80;      // "&" is shown as it is
inline constexpr uint32_t kStaticTransparent = 0x800;  // the parent shows through
inline constexpr uint32_t kStaticEndEllipsis = 0x4000; // one line, cut with "..."

// The text without its "&" markers, and the index in it of the marked
// character (-1 when none).
std::u16string StripMnemonic(std::u16string_view text, int* markedIndex);

wxDECLARE_EVENT(EVT_STATICW_HOVER, wxCommandEvent);

class CStaticW : public wxControl, public IHoverTarget {
 public:
  CStaticW(wxWindow* parent, wxWindowID id, std::u16string_view text, uint32_t styles = 0,
           const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  ~CStaticW() override;

  // The hover messages: 0x845 asks the parent for its tip; 0x843 hides the
  // DataTip; 0x846 hides it too and waits for the next rest.
  void OnHoverLeave(intptr_t wParam, intptr_t lParam) override;
  void OnHoverShowTip(intptr_t wParam, intptr_t lParam) override;
  void OnHoverHideTip(intptr_t wParam, intptr_t lParam) override;

  // 0x91B, 0x91C: the text as UTF-16.
  void SetTextW(std::u16string_view text);
  const std::u16string& GetTextW() const { return m_text; }
  uint32_t GetStaticStyles() const { return m_styles; }
  // What it paints: the text shown and the marked character (-1: none).
  std::u16string GetShownText(int* markedIndex) const;

  bool AcceptsFocus() const override { return false; }
  bool HasTransparentBackground() override { return (m_styles & kStaticTransparent) != 0; }

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);

  std::u16string m_text;
  uint32_t m_styles;
};

// The tab host: child pages on the tabs of one notebook. Before a page is
// left it is asked to give way: the page itself (a CTabPage's CanGiveWay)
// and every control on it (EVT_TAB_GIVE_WAY; a handler that calls
// SetExtraLong(1) refuses), and a refusal keeps the page. A page left with
// the focus inside gets it back, on the control that had it, when it is
// shown again; a shown page hears EVT_TAB_PAGE_SHOWN on each of its
// controls so that they refresh themselves.
wxDECLARE_EVENT(EVT_TAB_GIVE_WAY, wxCommandEvent);
wxDECLARE_EVENT(EVT_TAB_PAGE_SHOWN, wxCommandEvent);

class CTabPage : public wxPanel {
 public:
  using wxPanel::wxPanel;
  // False keeps the page (its fields are not valid, say).
  virtual bool CanGiveWay() { return true; }
  virtual void OnSetActive() {}
};

class CTabHost : public wxNotebook {
 public:
  CTabHost(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
           const wxSize& size = wxDefaultSize);
  // Appends a page made on this host: its tab text is the UTF-8 title, else
  // the dictionary caption of the template, else the page's own label (at
  // most 100 characters). Returns the tab's index.
  int AddTabChild(wxWindow* page, const char* utf8Title, uint32_t templateId = 0);
  // Selects the page's tab if the current page gives way; true when it is
  // the current page afterwards.
  bool ActivateTabChild(wxWindow* page);
  // Exchanges the page's data (save: from its controls); when that fails the
  // page is shown so that the user sees the field in error.
  bool UpdateDataOrActivate(wxWindow* page, bool save);
  // Presses the Cancel button of the dialog the host is on.
  void CancelParentDialog();

 private:
  bool CurrentPageGivesWay();
  void OnChanging(wxBookCtrlEvent& event);
  void OnChanged(wxBookCtrlEvent& event);
  void PageShown();

  wxWindow* m_lastFocus = nullptr;
  bool m_focusWasInside = false;
};
