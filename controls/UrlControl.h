#pragma once
// The link label of dialogs ("URL"): a blue underlined text, or a picture,
// that shows the hand cursor, its tip in the DataTip and (for a web or mail
// address) its target in the status bar while the mouse is over it, and
// opens its target when clicked or when Space is pressed.
//
// Opening: the activation callback runs first, and a zero answer stops.
// Then the target, or the window's text when the target is empty, goes to
// the program's link opener (SetUrlTargetOpener), which the start-up
// installs: it resolves relative paths and starts nothing that could run
// as a program. Without an opener nothing opens. Main thread only.

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/cursor.h>

#include <cstdint>
#include <string>

#include "controls/HoverTracker.h"
#include "platform/WinTypes.h"

class IDrawDevice;

// Window styles.
enum : uint32_t {
  kUrlCentreHorizontally = 0x2,
  kUrlCentreVertically = 0x4,
  kUrlWholeWindow = 0x10,  // the whole window is the link, not only its text
};

// Messages of the control, by the numbers other windows speak in.
inline constexpr uint32_t kMsgUrlSetTextWide = 0x91B;
inline constexpr uint32_t kMsgUrlSetTip = 0x929;
inline constexpr uint32_t kMsgUrlSetTarget = 0x92A;
inline constexpr uint32_t kMsgUrlSetCallback = 0xCFD;
inline constexpr uint32_t kMsgUrlSetPicture = 0xCFE;
inline constexpr uint32_t kMsgUrlSizeToText = 0xD01;

inline constexpr size_t kUrlPaintedChars = 512;
inline constexpr size_t kUrlTextTargetChars = 2040;

// The activation callback: 0 stops the opening.
using UrlCallback = intptr_t (*)(wxWindow* window, void* context);

// The program's link opener: the wide target text; 0 or the error.
using UrlTargetOpener = uint32_t (*)(const std::u16string& target);
UrlTargetOpener SetUrlTargetOpener(UrlTargetOpener opener);
// The opener installed (null: none), for other windows that open links.
UrlTargetOpener GetUrlTargetOpener();

class CUrlControl final : public wxControl, public IHoverTarget {
 public:
  CUrlControl(wxWindow* parent, wxWindowID id, const std::u16string& text = {}, uint32_t style = 0,
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  ~CUrlControl() override;

  uint32_t UrlStyle() const noexcept { return m_style; }
  // 0x91B: the text (the label) and a repaint.
  void SetTextW(const std::u16string& text);
  std::u16string GetTextW() const { return m_text; }
  // 0x92A: target and tip (UTF-8).
  void SetTarget(const std::string& target, const std::string& tip);
  const std::string& GetTarget() const noexcept { return m_target; }
  // 0x929
  void SetTip(const std::string& tip);
  const std::string& GetTip() const noexcept { return m_tip; }
  // 0xCFD
  void SetCallback(UrlCallback callback, void* context);
  // 0xCFE: a picture shown instead of the text (an invalid one removes it).
  void SetPicture(const wxBitmap& picture);
  // 0xD01: the text's width + 6, height and place kept.
  void SizeToText();
  // WM_SETFONT: an underlined copy of the font is used.
  bool SetFont(const wxFont& font) override;
  // The window itself is never mirrored (its device would mirror the
  // glyphs); right to left the text reads and aligns right to left.
  void SetLayoutDirection(wxLayoutDirection direction) override;
  bool IsRightToLeft() const noexcept { return m_rtl; }

  // The link's area in client coordinates.
  RECT LinkRect();
  bool IsOverLink(POINT point);
  // Callback, then the opener.
  void Activate();
  // The cursor over the link.
  static const wxCursor& HandCursor();
  // The face colour, then the link.
  void Paint(IDrawDevice& dc);

  // IHoverTarget
  void OnHoverLeave(intptr_t wParam, intptr_t lParam) override;
  void OnHoverShowTip(intptr_t wParam, intptr_t lParam) override;
  void OnHoverHideTip(intptr_t wParam, intptr_t lParam) override;

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void PaintLink(IDrawDevice& dc);
  int32_t TextLeft(int32_t clientWidth, int32_t textWidth) const;
  POINT EventPoint(const wxMouseEvent& event) const;
  SIZE MeasureText(const std::u16string& text) const;
  bool TargetIsAddress() const;
  void ShowStatus(bool show);
  void OnPaint(wxPaintEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnChar(wxKeyEvent& event);
  void OnFocus(wxFocusEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);

  uint32_t m_style = 0;
  std::u16string m_text;
  std::string m_target;
  std::string m_tip;
  wxFont m_font;
  wxBitmap m_picture;
  UrlCallback m_callback = nullptr;
  void* m_context = nullptr;
  bool m_statusShown = false;
  bool m_rtl = false;
};

// Registers the "URL" class's factory and fills the dialogs' URL hook;
// true (the class is always there).
bool RegisterUrlControl();

// The wrappers over the messages (a window that is no URL control is left
// alone); null texts are taken as empty.
void UrlSetTarget(wxWindow* window, const char* target, const char* tip);
void UrlSetTargetWide(wxWindow* window, const char16_t* target, const char16_t* tip);
void UrlSetCallback(wxWindow* window, UrlCallback callback, void* context);
void UrlSetTip(wxWindow* window, const char* tip);
void UrlSizeToText(wxWindow* window);
