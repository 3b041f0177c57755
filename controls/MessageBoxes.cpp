// The program's message box: a small dialog of ours rather than GTK's, so
// that it is owned by the window the user is in, reads right to left when
// the text asks for it, and answers with the program's button numbers.
#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>
#include <vector>

#include "controls/ControlServices.h"
#include "controls/WindowHandle.h"
#include "controls/WindowUtils.h"
#include "foundation/services/Messages.h"
#include "platform/WinTypes.h"

namespace {

struct BoxButton {
  int wxId;
  int answer;
  const char* label;
};

std::vector<BoxButton> ButtonsOf(uint32_t type) {
  switch (type & 0xF) {
    case MB_OKCANCEL: return {{wxID_OK, IDOK, "OK"}, {wxID_CANCEL, IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
      return {{wxID_ABORT, IDABORT, "&Abort"}, {wxID_RETRY, IDRETRY, "&Retry"}, {wxID_IGNORE, IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{wxID_YES, IDYES, "&Yes"}, {wxID_NO, IDNO, "&No"}, {wxID_CANCEL, IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{wxID_YES, IDYES, "&Yes"}, {wxID_NO, IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{wxID_RETRY, IDRETRY, "&Retry"}, {wxID_CANCEL, IDCANCEL, "Cancel"}};
    default: return {{wxID_OK, IDOK, "OK"}};
  }
}

class CAppMessageBoxDialog final : public wxDialog {
 public:
  CAppMessageBoxDialog(wxWindow* owner, uint32_t type, const wxString& text)
      : wxDialog(owner, wxID_ANY, wxString::FromUTF8("Zarquel"), wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE),
        m_buttons(ButtonsOf(type)) {
    const bool rightToLeft = (type & MB_RTLREADING) != 0;
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    wxArtID art;
    switch (type & 0xF0) {
      case MB_ICONERROR: art = wxART_ERROR; break;
      case MB_ICONQUESTION: art = wxART_QUESTION; break;
      case MB_ICONWARNING: art = wxART_WARNING; break;
      case MB_ICONINFORMATION: art = wxART_INFORMATION; break;
      default: break;
    }
    if (!art.empty())
      body->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX)), 0,
                wxALL | wxALIGN_TOP, 12);
    auto* label = new wxStaticText(this, wxID_ANY, text);
    label->Wrap(FromDIP(440));
    body->Add(label, 1, wxALL | wxEXPAND, 12);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    const size_t defaultIndex = std::min<size_t>((type >> 8) & 0xF, m_buttons.size() - 1);
    int escape = wxID_NONE;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
      const BoxButton& b = m_buttons[i];
      auto* button = new wxButton(this, b.wxId, wxString::FromUTF8(b.label));
      button->Bind(wxEVT_BUTTON, [this, id = b.wxId](wxCommandEvent&) { EndModal(id); });
      row->Add(button, 0, wxALL, 6);
      if (i == defaultIndex) {
        button->SetDefault();
        button->SetFocus();
      }
      if (b.wxId == wxID_CANCEL || (m_buttons.size() == 1 && b.wxId == wxID_OK)) escape = b.wxId;
    }
    // Escape and the close box answer Cancel (OK alone); Yes/No must be chosen.
    SetEscapeId(escape);
    Bind(wxEVT_CLOSE_WINDOW, [this, escape](wxCloseEvent& event) {
      if (escape != wxID_NONE) EndModal(escape);
      else if (event.CanVeto()) event.Veto();
    });
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(body, 1, wxEXPAND);
    all->Add(row, 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(all);
    if (rightToLeft) {
      SetLayoutDirection(wxLayout_RightToLeft);
      for (wxWindow* child : GetChildren()) child->SetLayoutDirection(wxLayout_RightToLeft);
      Layout();
    }
    // Over its owner's client area and on the screen; the owner's title
    // and menu bar stay in sight. A box of the start-up (a file that cannot
    // be opened) comes before the window manager has placed the main
    // window: it is placed again, and brought up, once the owner is.
    PlaceOverOwner(*this, owner);
    if (owner) {
      m_owner = owner;
      owner->Bind(wxEVT_MOVE, &CAppMessageBoxDialog::OnOwnerPlaced, this);
    }
    // Over its owner, even when the window manager has just brought the
    // owner up (a file that fails to open at start-up), and where it was
    // put, not where a window manager with rules of its own mapped it.
    // (Bound after the raise, the placing runs before it.)
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
      event.Skip();
      if (event.IsShown()) Raise();
    });
    PlaceOverOwnerWhenShown(*this, owner);
  }

  ~CAppMessageBoxDialog() override {
    if (m_owner) m_owner->Unbind(wxEVT_MOVE, &CAppMessageBoxDialog::OnOwnerPlaced, this);
  }

  int Answer(int wxId) const {
    for (const BoxButton& b : m_buttons)
      if (b.wxId == wxId) return b.answer;
    return 0;
  }

 private:
  void OnOwnerPlaced(wxMoveEvent& event) {
    event.Skip();
    PlaceOverOwner(*this, m_owner);
    if (IsShown()) Raise();
  }

  std::vector<BoxButton> m_buttons;
  wxWindow* m_owner = nullptr;
};

}  // namespace

int ShowWxMessageBox(uint32_t type, const std::u16string& text) {
  if (!wxTheApp) return DefaultMessageBoxAnswer(type);
  CAppMessageBoxDialog box(GetActiveOwnerWindow(), type, ToWxString(text));
  const int answer = box.Answer(box.ShowModal());
  return answer ? answer : DefaultMessageBoxAnswer(type);
}
