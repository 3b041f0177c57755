/*
 * Holds two small controls: a text label that paints itself and a notebook that asks a page before
 * leaving it. The label keeps its raw text and styles, and both measuring and painting go through
 * GetShownText, so the ampersands of mnemonics are treated alike. In the notebook, a change by the
 * user arrives through events and one by the program through ActivateTabChild; both ask
 * CurrentPageGivesWay first and end in PageShown. The first notes where the focus was, and the
 * second uses that to place it.
 */
#include "controls/SmallControls.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "controls/DataTip.h"
#include "controls/Fonts.h"
#include "localisation/Translation.h"
#include "controls/WindowHandle.h"

wxDEFINE_EVENT(EVT_STATICW_HOVER, wxCommandEvent);

// Drops each marking ampersand and turns a doubled one into a plain one; the index counts
// characters of the result. "Save && &Quit" gives "Save & Quit" with index 7. The first mark sets
// the index, -1 means none, and a lone ampersand at the end is kept as text.
std::u16string StripMnemonic(std::u16string_view text, int* markedIndex) {
  std::u16string out;
  int marked = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != u'&' && marked < 0) marked = static_cast<int>(out.size());
    }
    out.push_back(text[i]);
  }
  if (markedIndex) *markedIndex = marked;
  return out;
}

CStaticW::CStaticW(wxWindow* parent, wxWindowID id, std::u16string_view text, uint32_t styles,
                   const wxPoint& position, const wxSize& size)
    : wxControl(parent, id, position, size, wxBORDER_NONE), m_text(text), m_styles(styles) {
  // OnPaint fills the whole area through a buffered DC, which needs this style; it must be set
  // before the first paint.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  if (const wxFont* font = GetDocumentEditFont()) SetFont(*font);
  Bind(wxEVT_PAINT, &CStaticW::OnPaint, this);
  Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
    GetHoverTracker().SetWindow(ToHandle(this));
    event.Skip();
  });
  SetInitialSize(size);
}

// The tracker would otherwise keep the handle of a destroyed window.
CStaticW::~CStaticW() { GetHoverTracker().Forget(ToHandle(this)); }

void CStaticW::OnHoverLeave(intptr_t, intptr_t) { HideDataTip(); }

// The label has no tip text of its own: it asks its parent through an event that is handled before
// this returns.
void CStaticW::OnHoverShowTip(intptr_t, intptr_t) {
  wxWindow* parent = GetParent();
  if (!parent) return;
  wxCommandEvent notice(EVT_STATICW_HOVER, GetId());
  notice.SetEventObject(this);
  parent->GetEventHandler()->ProcessEvent(notice);
}

void CStaticW::OnHoverHideTip(intptr_t, intptr_t) {
  // A tip whose time is over goes as well as one the mouse moved away from.
  HideDataTip();
  GetHoverTracker().SetWindowAndParams(ToHandle(this), 0, 0);
}

void CStaticW::SetTextW(std::u16string_view text) {
  m_text = text;
  // The cached size belongs to the old text; without this, layouts would go on using it.
  InvalidateBestSize();
  // A transparent label repaints its parent's area behind it.
  if ((m_styles & kStaticTransparent) && GetParent()) GetParent()->RefreshRect(GetRect());
  Refresh();
}

std::u16string CStaticW::GetShownText(int* markedIndex) const {
  if (m_styles & kStaticNoPrefix) {
    if (markedIndex) *markedIndex = -1;
    return m_text;
  }
  return StripMnemonic(m_text, markedIndex);
}

wxSize CStaticW::DoGetBestSize() const {
  wxClientDC dc(const_cast<CStaticW*>(this));
  dc.SetFont(GetFont());
  wxCoord w = 0, h = 0;
  dc.GetMultiLineTextExtent(ToWxString(GetShownText(nullptr)), &w, &h);
  // An empty label still takes the height of one line.
  return wxSize(w, std::max(h, dc.GetCharHeight()));
}

void CStaticW::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  if (m_styles & kStaticTransparent) {
    // What lies behind: the parent's background colour.
    const wxWindow* parent = GetParent();
    dc.SetBackground(wxBrush(parent ? parent->GetBackgroundColour() : GetBackgroundColour()));
  } else {
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  }
  dc.Clear();
  dc.SetFont(GetFont());
  const wxColour textColour = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
  dc.SetTextForeground(textColour);
  int marked = -1;
  const std::u16string shown = GetShownText(&marked);
  const int lineHeight = dc.GetCharHeight();

  // Lines: one cut with an ellipsis, or the text wrapped at spaces to the
  // width (a word longer than the width is cut between characters).
  struct Line {
    // Where the line begins in the shown text, needed below to find the line holding the mnemonic.
    size_t start;
    std::u16string text;
  };
  std::vector<Line> lines;
  if (m_styles & kStaticEndEllipsis) {
    std::u16string one = shown.substr(0, shown.find_first_of(u"\r\n"));
    const wxString cut = wxControl::Ellipsize(ToWxString(one), dc, wxELLIPSIZE_END, size.x);
    lines.push_back({0, FromWxString(cut)});
  } else {
    size_t start = 0;
    // The test includes the end itself, so an empty text gives one empty line and a final line
    // break gives an empty last line.
    while (start <= shown.size()) {
      size_t end = shown.find(u'\n', start);
      if (end == std::u16string::npos) end = shown.size();
      size_t from = start;
      while (true) {
        size_t fit = from, lastSpace = std::u16string::npos;
        while (fit < end) {
          if (shown[fit] == u' ') lastSpace = fit;
          // Each line takes at least one character even when that is wider than the control;
          // otherwise the loop would never advance.
          if (dc.GetTextExtent(ToWxString(shown.substr(from, fit - from + 1))).x > size.x && fit > from) break;
          ++fit;
        }
        if (fit >= end) {
          lines.push_back({from, shown.substr(from, end - from)});
          break;
        }
        // Where four characters fit, "ab cd" overflows at index 4 with its last space at 2: the
        // line is "ab" and the next starts at 3, past the space. A space at the very start of a
        // line is no break, since it would give an empty line.
        const size_t breakAt = lastSpace != std::u16string::npos && lastSpace > from ? lastSpace : fit;
        lines.push_back({from, shown.substr(from, breakAt - from)});
        from = breakAt < end && shown[breakAt] == u' ' ? breakAt + 1 : breakAt;
      }
      start = end + 1;
    }
  }
  int y = 0;
  for (const Line& line : lines) {
    if (y >= size.y) break;
    dc.DrawText(ToWxString(line.text), 0, y);
    // The mnemonic: a line under its character, at least 4 pixels long.
    if (marked >= 0 && static_cast<size_t>(marked) >= line.start &&
        static_cast<size_t>(marked) < line.start + line.text.size()) {
      const size_t at = static_cast<size_t>(marked) - line.start;
      const int x0 = dc.GetTextExtent(ToWxString(line.text.substr(0, at))).x;
      const int x1 = std::max(x0 + 4, dc.GetTextExtent(ToWxString(line.text.substr(0, at + 1))).x);
      dc.SetPen(wxPen(textColour));
      dc.DrawLine(x0, y + lineHeight - 1, x1, y + lineHeight - 1);
    }
    y += lineHeight;
  }
}

// ---------------------------------------------------------------------------
// The tab host

wxDEFINE_EVENT(EVT_TAB_GIVE_WAY, wxCommandEvent);
wxDEFINE_EVENT(EVT_TAB_PAGE_SHOWN, wxCommandEvent);

namespace {

// Visits children before moving to their siblings and leaves out top-level windows, such as a
// dialog owned by a control. The callback must not add or remove children of the window being
// walked.
void ForEachDescendant(wxWindow& window, const std::function<void(wxWindow&)>& f) {
  for (wxWindow* child : window.GetChildren()) {
    if (!child || child->IsTopLevel()) continue;
    f(*child);
    ForEachDescendant(*child, f);
  }
}

bool IsInside(const wxWindow* window, const wxWindow* page) {
  for (const wxWindow* w = window; w; w = w->GetParent())
    if (w == page) return true;
  return false;
}

}  // namespace

CTabHost::CTabHost(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : wxNotebook(parent, id, position, size) {
  Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &CTabHost::OnChanging, this);
  Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CTabHost::OnChanged, this);
}

// The title is the given text, else the template's caption, else the first 100 characters of the
// page's label. The page is appended, so its index is the count less one.
int CTabHost::AddTabChild(wxWindow* page, const char* utf8Title, uint32_t templateId) {
  wxString title;
  if (utf8Title) title = wxString::FromUTF8(utf8Title);
  else if (const char* caption = templateId ? GetDialogCaption(templateId) : nullptr) title = wxString::FromUTF8(caption);
  else title = page->GetLabel().Left(100);
  AddPage(page, title);
  return static_cast<int>(GetPageCount()) - 1;
}

// Asks every control on the page, then the page itself; one refusal is enough, but the rest are
// still asked. A control refuses by setting the event's extra long to nonzero. With no current
// page there is nothing to ask.
bool CTabHost::CurrentPageGivesWay() {
  wxWindow* page = GetCurrentPage();
  if (!page) return true;
  bool refused = false;
  ForEachDescendant(*page, [&](wxWindow& control) {
    wxCommandEvent ask(EVT_TAB_GIVE_WAY, control.GetId());
    ask.SetEventObject(&control);
    ask.SetExtraLong(0);
    // Processed locally, the question does not climb to the parents, which would otherwise see it
    // once for each control below them.
    control.ProcessWindowEventLocally(ask);
    if (ask.GetExtraLong() != 0) refused = true;
  });
  if (auto* own = dynamic_cast<CTabPage*>(page); own && !own->CanGiveWay()) refused = true;
  if (refused) return false;
  wxWindow* focus = wxWindow::FindFocus();
  // Noted before the page changes, because hiding the page can move the focus.
  m_focusWasInside = IsInside(focus, page);
  m_lastFocus = m_focusWasInside ? focus : nullptr;
  return true;
}

void CTabHost::OnChanging(wxBookCtrlEvent& event) {
  if (!CurrentPageGivesWay()) event.Veto();
  else event.Skip();
}

void CTabHost::OnChanged(wxBookCtrlEvent& event) {
  event.Skip();
  PageShown();
}

void CTabHost::PageShown() {
  wxWindow* page = GetCurrentPage();
  if (!page) return;
  // The focus goes back where it was; into the tabs when the page left had it.
  if (m_lastFocus && IsInside(m_lastFocus, page)) m_lastFocus->SetFocus();
  else if (m_focusWasInside) SetFocus();
  ForEachDescendant(*page, [](wxWindow& control) {
    wxCommandEvent shown(EVT_TAB_PAGE_SHOWN, control.GetId());
    shown.SetEventObject(&control);
    control.ProcessWindowEventLocally(shown);
  });
  if (auto* own = dynamic_cast<CTabPage*>(page)) own->OnSetActive();
}

bool CTabHost::ActivateTabChild(wxWindow* page) {
  const int index = FindPage(page);
  if (index == wxNOT_FOUND) return false;
  // The page is already shown, so it is not asked to give way and gets no second notice.
  if (index == GetSelection()) return true;
  // Asked here rather than through the notebook's events, which GTK sends
  // only for what the user does.
  if (!CurrentPageGivesWay()) return false;
  // ChangeSelection sends no page events, so OnChanged does not run and PageShown is called by
  // hand.
  ChangeSelection(static_cast<size_t>(index));
  PageShown();
  return GetSelection() == index;
}

// Moves data from the page's controls when saving and into them otherwise. On failure the page is
// brought to the front so the user sees it, and the transfer's result is returned.
bool CTabHost::UpdateDataOrActivate(wxWindow* page, bool save) {
  if (!page) return false;
  const bool ok = save ? page->TransferDataFromWindow() : page->TransferDataToWindow();
  if (!ok) {
    const int index = FindPage(page);
    if (index != wxNOT_FOUND) ChangeSelection(static_cast<size_t>(index));  // shown, whatever the page left
  }
  return ok;
}

void CTabHost::CancelParentDialog() {
  wxWindow* top = wxGetTopLevelParent(this);
  if (!top) return;
  wxWindow* cancel = top->FindWindow(wxID_CANCEL);
  wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
  click.SetEventObject(cancel ? cancel : top);
  // Queued, not handled at once, so the dialog does not close while a handler of one of its
  // controls is still running.
  top->GetEventHandler()->AddPendingEvent(click);
}
