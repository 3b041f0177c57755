#include "controls/MessageLogWindow.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/thread.h>

#include <algorithm>
#include <memory>

#include "controls/ControlServices.h"
#include "controls/DialogBase.h"
#include "controls/EditW.h"
#include "controls/Fonts.h"
#include "controls/Monitors.h"
#include "controls/WindowHandle.h"
#include "controls/WindowUtils.h"
#include "foundation/services/MessageLog.h"
#include "foundation/text/Unicode.h"
#include "localisation/Translation.h"

namespace {

class MessageLogFrame final : public wxFrame {
 public:
  MessageLogFrame(wxWindow* owner, const RECT& r)
      : wxFrame(owner, wxID_ANY, wxString::FromUTF8("Message Log"), wxPoint(r.left, r.top),
                wxSize(r.right - r.left, r.bottom - r.top),
                wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | (owner ? wxFRAME_FLOAT_ON_PARENT : 0)) {
    SetMinSize(wxSize(200, 70));
    m_edit = new CEditW(this, kLogControlId, wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2);
    m_edit->SetFontW(GetDialogFont());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_edit, 1, wxEXPAND);
    SetSizer(sizer);
    // Closing hides: the window and its lines live for the whole run.
    Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& event) {
      if (event.CanVeto()) {
        event.Veto();
        HideMessageLog();
      } else {
        event.Skip();
      }
    });
    Bind(EVT_EDITW_CONTEXT_MENU, &MessageLogFrame::OnLogMenu, this);
    // Where it was put when shown, not where a window manager with rules
    // of its own mapped it (over the main window's title).
    KeepPlaceWhenShown(*this, [this] { return asked; });
    m_edit->ShowLog(GetMessageLogEdit());
  }
  CEditW* Edit() const { return m_edit; }
  // False while the window stands at the default place, which follows the
  // main window until the first show.
  bool placed = true;
  // Where it was put before it was shown (the toolkit's own idea of its
  // rectangle is not yet to be trusted when the window maps).
  wxRect asked;

 private:
  // The log offers only what makes sense for read-only lines: Copy and
  // Select All as the control had them, and a command to empty the log.
  void OnLogMenu(wxCommandEvent& event) {
    auto** slot = static_cast<wxMenu**>(event.GetClientData());
    if (!slot || !*slot) return;
    wxMenu* offered = *slot;
    auto* menu = new wxMenu;
    for (int id : {ID_EDIT_COPY, ID_EDIT_SELECT_ALL}) {
      if (wxMenuItem* item = offered->FindItem(id))
        menu->Append(id, item->GetItemLabel())->Enable(item->IsEnabled());
    }
    menu->AppendSeparator();
    menu->Append(ID_EDIT_CLEAR, wxString::FromUTF8("Clear &Log"));
    delete offered;
    *slot = menu;
  }

  CEditW* m_edit = nullptr;
};

MessageLogFrame* g_frame = nullptr;
MessageLogKeepClear g_keepClear = nullptr;

RECT DefaultMessageLogRect(const wxWindow* owner) {
  RECT rect = kMessageLogDefaultRect;
  ClampRectToWorkArea(rect);
  if (!owner || !owner->IsShown()) return rect;
  // Inside the bottom-right corner of the main window's client area, clear
  // of its menu bar and toolbars, where the user looks after an operation.
  const wxRect client(owner->ClientToScreen(wxPoint(0, 0)), owner->GetClientSize());
  const int32_t width = kMessageLogDefaultRect.right - kMessageLogDefaultRect.left;
  const int32_t height = kMessageLogDefaultRect.bottom - kMessageLogDefaultRect.top;
  if (client.width < width || client.height < 2 * height) return rect;
  const int32_t right = client.GetRight() - 8;
  int32_t bottom = client.GetBottom() - 8;
  // Above what the main window shows the user in that corner.
  const wxRect clear = g_keepClear ? g_keepClear() : wxRect();
  if (!clear.IsEmpty() && clear.Intersects(wxRect(right - width, bottom - height, width, height)))
    bottom = std::min(bottom, clear.GetTop() - 8);
  if (bottom - height < client.GetTop()) return rect;
  RECT inside{right - width, bottom - height, right, bottom};
  ClampRectToWorkArea(inside);
  return inside;
}

void ShowOrHide(bool visible) {
  if (visible) {
    if (!g_frame) CreateMessageLogWindow();
    if (!g_frame) return;
    g_frame->Edit()->UpdateFromLog();
    if (!g_frame->placed && !g_frame->IsShown()) {
      g_frame->placed = true;
      const RECT r = DefaultMessageLogRect(g_frame->GetParent());
      g_frame->SetSize(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    if (!g_frame->IsShown()) g_frame->asked = g_frame->GetRect();
    g_frame->ShowWithoutActivating();
    // The lines already written paint before the operation goes on.
    g_frame->Update();
  } else if (g_frame) {
    g_frame->Hide();
  }
}

void OnMessageLogVisibility(bool visible) {
  if (!wxTheApp) return;
  if (wxIsMainThread()) ShowOrHide(visible);
  else wxTheApp->CallAfter([visible] { ShowOrHide(visible); });
}

}  // namespace

void CreateMessageLogWindow(wxWindow* mainWindow) {
  if (g_frame || !wxTheApp) return;
  wxWindow* owner = mainWindow ? mainWindow : wxTheApp->GetTopWindow();
  RECT rect = kMessageLogDefaultRect;
  const bool saved = LoadWindowRect(rect, kMessageLogRectValue);
  if (!saved) rect = DefaultMessageLogRect(owner);
  g_frame = new MessageLogFrame(owner, rect);
  g_frame->placed = saved;
  g_frame->Bind(wxEVT_DESTROY, [](wxWindowDestroyEvent& event) {
    if (event.GetEventObject() == g_frame) g_frame = nullptr;
    event.Skip();
  });
  SetMessageLogCaption();
}

wxFrame* GetMessageLogFrame() { return g_frame; }
void SetMessageLogKeepClear(MessageLogKeepClear keepClear) { g_keepClear = keepClear; }
wxWindow* GetMessageLogWindow() { return g_frame; }
CEditW* GetMessageLogControl() { return g_frame ? g_frame->Edit() : nullptr; }

void SetMessageLogCaption() {
  if (!g_frame) return;
  const char16_t* label = GetCommandLabel(kMessageLogCommand);
  if (label && *label) g_frame->SetTitle(ToWxString(label));
  ApplyRtlLayout(*g_frame);
}

void SetWindowTextFromBytes(wxWindow& window, const void* bytes, size_t length) {
  const auto* data = static_cast<const char*>(bytes);
  if (!data) length = 0;
  std::u16string text(length + 1, u'\0');
  int32_t error = -1;
  const int32_t n = length ? Utf8DecodeLen(text.data(), data, static_cast<int32_t>(length), &error) : 0;
  if (error >= 0) {
    // Not UTF-8: every byte shows as itself; a zero byte would end the text.
    for (size_t i = 0; i < length; ++i) {
      const auto b = static_cast<unsigned char>(data[i]);
      text[i] = b == 0 ? u'\u0001' : static_cast<char16_t>(b);
    }
    text.resize(length);
  } else {
    text.resize(static_cast<size_t>(std::max(n, 0)));
  }
  SetWxWindowText(window, text);
}

void ApplyRtlLayoutNoInherit(wxWindow& window) {
  const wxLayoutDirection direction = IsRightToLeftLayout() ? wxLayout_RightToLeft : wxLayout_LeftToRight;
  if (window.GetLayoutDirection() != direction) window.SetLayoutDirection(direction);
}

void InstallMessageLogWindow() { SetMessageLogVisibilityObserver(&OnMessageLogVisibility); }
