/*
 * Puts a small picture button, a key and a context-menu item into a top-level window, and leads
 * all three through RunTranslateTrigger to one installed action. AddTranslateTrigger builds the
 * button and binds the window's handlers; FindTranslateTrigger recognises the button by its type,
 * which is how a second call is noticed. The action is a single pointer shared by all windows, and
 * it is read at the moment of use, so it may be installed after the buttons exist.
 */
#include "controls/TranslateTrigger.h"

#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textentry.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <cstdint>

#include "controls/Menus.h"
#include "controls/Retranslate.h"
#include "controls/Translation.h"
#include "controls/TranslationEditor.h"
#include "localisation/DialogTable.h"

namespace {

// The translation editor's command (Translate Dialog): its picture is the
// button's.
constexpr uint32_t kTranslateDialogsCommand = 3005;
constexpr char kTriggerName[] = "translateTrigger";
constexpr char kTriggerTextKey[] = "tipTranslateDialog";
constexpr char kTriggerTextEnglish[] = "Translate this dialog";
// Room around the 16 x 15 picture: the hover frame and a pixel of air.
constexpr int kTriggerWidth = 22;
constexpr int kTriggerHeight = 20;

// Null until SetTranslateTriggerAction is called; RunTranslateTrigger then returns false.
TranslateTriggerAction g_action = nullptr;

wxString TriggerText() { return wxString::FromUTF8(TranslateTriggerText()); }

// A flat picture button that never takes the focus: a plain window rather
// than a toolkit button, which would take the focus when clicked and sit in
// the tab order.
class CTranslateTrigger final : public wxWindow {
 public:
  explicit CTranslateTrigger(wxTopLevelWindow& owner)
      : wxWindow(&owner, wxID_ANY, wxDefaultPosition, wxSize(kTriggerWidth, kTriggerHeight), wxBORDER_NONE,
                 kTriggerName),
        m_owner(owner),
        m_image(MakeCommandBitmap(kTranslateDialogsCommand)) {
    SetCanFocus(false);
    SetMinSize(wxSize(kTriggerWidth, kTriggerHeight));
    SetToolTip(TriggerText());
    Bind(wxEVT_PAINT, &CTranslateTrigger::OnPaint, this);
    Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent&) { SetHover(true); });
    // Leaving drops the press as well, so a press dragged out, back in and released does not count
    // as a click.
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) {
      m_pressed = false;
      SetHover(false);
    });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { m_pressed = true; });
    Bind(wxEVT_LEFT_UP, &CTranslateTrigger::OnLeftUp, this);
    Bind(wxEVT_UPDATE_UI, &CTranslateTrigger::OnUpdate, this);
  }

  bool AcceptsFocus() const override { return false; }
  bool AcceptsFocusFromKeyboard() const override { return false; }

 private:
  void SetHover(bool hover) {
    if (m_hover == hover) return;
    m_hover = hover;
    Refresh();
  }

  // The frame shows only while the button is enabled, and the picture is centred: 16 x 15 in 22 x
  // 20 lands at (3, 2) by integer division.
  void OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    if (m_hover && IsEnabled()) {
      dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
      dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
      dc.DrawRectangle(0, 0, size.x, size.y);
    }
    if (!m_image.IsOk()) return;
    const wxBitmap& image = IsEnabled() ? m_image : Disabled();
    dc.DrawBitmap(image, (size.x - image.GetWidth()) / 2, (size.y - image.GetHeight()) / 2, true);
  }

  // The grey copy is made at the first disabled paint and kept. OnPaint has checked m_image before
  // it asks for it.
  const wxBitmap& Disabled() {
    if (!m_disabled.IsOk()) m_disabled = m_image.ConvertToDisabled();
    return m_disabled;
  }

  void OnLeftUp(wxMouseEvent& event) {
    const bool pressed = m_pressed;
    m_pressed = false;
    if (!pressed || !GetClientRect().Contains(event.GetPosition())) return;
    // The editor runs modally: after this click has been handled.
    wxTopLevelWindow* owner = &m_owner;
    // The lambda takes the owner, not the button. The call is queued on the button, so it is
    // dropped if the button is destroyed first.
    CallAfter([owner] { RunTranslateTrigger(*owner); });
  }

  // Runs with the toolkit's periodic updates, so the state follows a starting report and the tip
  // follows a language change. The tip is set again only when its text differs.
  void OnUpdate(wxUpdateUIEvent&) {
    Enable(TranslationEditingAllowed());
    const wxString text = TriggerText();
    if (GetToolTipText() != text) SetToolTip(text);
  }

  wxTopLevelWindow& m_owner;
  wxBitmap m_image;
  wxBitmap m_disabled;
  bool m_hover = false;
  bool m_pressed = false;
};

void OnKey(wxTopLevelWindow& window, wxKeyEvent& event) {
  // The modifiers must match exactly: with Alt held too, the key passes on. The matching key is
  // consumed even when RunTranslateTrigger declines.
  if (event.GetKeyCode() == WXK_F12 && event.GetModifiers() == (wxMOD_CONTROL | wxMOD_SHIFT)) {
    RunTranslateTrigger(window);
    return;
  }
  event.Skip();
}

void OnContextMenu(wxTopLevelWindow& window, wxContextMenuEvent& event) {
  // Text fields show the toolkit's own menu (cut, copy, paste).
  auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
  // Context-menu events travel up from child windows, so the event object tells which control was
  // clicked.
  if (source && (dynamic_cast<wxTextEntry*>(source) || dynamic_cast<wxComboBox*>(source))) {
    event.Skip();
    return;
  }
  wxMenu menu;
  const int id = wxWindow::NewControlId();
  menu.Append(id, TriggerText());
  menu.Enable(id, TranslationEditingAllowed());
  wxPoint at = event.GetPosition();
  // The event carries screen coordinates, or the default position when it has none; that marker
  // must not be converted as if it were a point.
  at = at == wxDefaultPosition ? wxDefaultPosition : window.ScreenToClient(at);
  const int chosen = window.GetPopupMenuSelectionFromUser(menu, at);
  wxWindow::UnreserveControlId(id);
  if (chosen == id) RunTranslateTrigger(window);
}

// Keeps the trigger at the top right of a window laid out without sizers.
void PlaceTrigger(wxTopLevelWindow& window, wxWindow& trigger) {
  const wxSize client = window.GetClientSize();
  // A client width of 300 gives x = 276; below 24 the button stays at the left edge.
  trigger.Move(std::max(0, client.x - kTriggerWidth - 2), 2);
}

}  // namespace

// Returning the previous action lets a caller put it back later.
TranslateTriggerAction SetTranslateTriggerAction(TranslateTriggerAction action) {
  const TranslateTriggerAction previous = g_action;
  g_action = action;
  return previous;
}

const char* TranslateTriggerText() {
  const char* text = LookUpDialogText(kFallbackDialogId, kTriggerTextKey);
  return text ? text : kTriggerTextEnglish;
}

wxWindow* FindTranslateTrigger(const wxTopLevelWindow& window) {
  for (wxWindow* child : window.GetChildren())
    if (dynamic_cast<CTranslateTrigger*>(child)) return child;
  return nullptr;
}

void AddTranslateTrigger(wxTopLevelWindow& window) {
  if (FindTranslateTrigger(window)) return;
  auto* trigger = new CTranslateTrigger(window);
  if (wxSizer* content = window.GetSizer()) {
    // A row of its own above the content: it covers no control.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    row->Add(trigger, 0, wxTOP | wxRIGHT, 2);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    // Detaches the content sizer without deleting it. Setting the outer sizer directly would
    // delete the old one while the outer one still holds it.
    window.SetSizer(nullptr, false);
    outer->Add(row, 0, wxEXPAND);
    outer->Add(content, 1, wxEXPAND);
    window.SetSizer(outer);
  } else {
    PlaceTrigger(window, *trigger);
    window.Bind(wxEVT_SIZE, [&window, trigger](wxSizeEvent& event) {
      PlaceTrigger(window, *trigger);
      // Skipping lets the window's other size handling run.
      event.Skip();
    });
  }
  window.Bind(wxEVT_CHAR_HOOK, [&window](wxKeyEvent& event) { OnKey(window, event); });
  window.Bind(wxEVT_CONTEXT_MENU, [&window](wxContextMenuEvent& event) { OnContextMenu(window, event); });
}

// The conditions are tested here, so button, key and menu item obey the same ones. Otherwise the
// result is the action's own.
bool RunTranslateTrigger(wxTopLevelWindow& window) {
  if (!g_action || !TranslationEditingAllowed() || !FindTranslateTrigger(window)) return false;
  return g_action(window);
}
