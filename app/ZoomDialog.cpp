/*
 * Lets the user type or step a zoom percentage and applies it to the view while the dialog is
 * open. The arrows change the view at each step, typed text moves only the arrows, and OK applies
 * what the edit holds. Text becomes a number through one parser, which the typing, arrow and OK
 * paths share. Leaving by Cancel or the close box puts back the zoom noted when the dialog was
 * filled.
 */
#include "app/ZoomDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <string>

#include "app/ViewTransform.h"
#include "app/ZarqView.h"
#include "foundation/services/Messages.h"
#include "platform/WinTypes.h"

CZoomDialog::CZoomDialog(CZarqView& view, wxWindow* parent)
    : CDialogBase(kZoomDialogTemplate, parent), m_view(view), m_initial(view.GetZoom()) {}

void CZoomDialog::CreateControls() {
  SetTitle("Zoom");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "&Zoom (%):"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  auto* edit = new wxTextCtrl(this, kZoomEditId, wxEmptyString, wxDefaultPosition, wxSize(80, -1));
  row->Add(edit, 0, wxALIGN_CENTER_VERTICAL);
  auto* spin = new wxSpinButton(this, kZoomSpinId, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS);
  // The same limits as in ReadValue, so every value it accepts is one the arrows can show.
  spin->SetRange(kMinZoom, kMaxZoom);
  row->Add(spin, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
  sizer->Add(row, 0, wxALL, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  // Enter in the edit presses OK.
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  buttons->Add(ok, 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);
  sizer->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizerAndFit(sizer);
  edit->Bind(wxEVT_TEXT, &CZoomDialog::OnEditChanged, this);
  spin->Bind(wxEVT_SPIN, [this](wxSpinEvent& event) {
    wxCommandEvent command;
    command.SetInt(event.GetPosition());
    OnSpin(command);
  });
  Bind(wxEVT_BUTTON, &CZoomDialog::OnOk, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CZoomDialog::OnCancel, this, wxID_CANCEL);
  // The close box takes the Cancel path, so zoom steps already shown in the view are undone here
  // too.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    wxCommandEvent none;
    OnCancel(none);
  });
}

bool CZoomDialog::OnInitDialog() {
  OnInitDialogTranslated();
  // Read again when the dialog is filled: this is the zoom Cancel returns to.
  m_initial = m_view.GetZoom();
  // While this is set OnEditChanged returns at once, so a text event raised by the fill isn't
  // taken for typing.
  m_filling = true;
  SetItemInt(kZoomEditId, m_initial);
  if (auto* spin = dynamic_cast<wxSpinButton*>(GetItem(kZoomSpinId))) spin->SetValue(m_initial);
  m_filling = false;
  if (auto* edit = dynamic_cast<wxTextCtrl*>(GetItem(kZoomEditId))) {
    edit->SetFocus();
    edit->SelectAll();
  }
  return true;
}

// Leaves zoom untouched when it returns false. Outer spaces and a leading sign are accepted: " +80
// " gives 80, while "12.5" fails at the dot and "-5" fails the range test.
bool CZoomDialog::ReadValue(int32_t& zoom) const {
  char text[64] = {};
  GetItemTextUtf8(kZoomEditId, text, sizeof text);
  std::string value(text);
  while (!value.empty() && value.back() == ' ') value.pop_back();
  size_t start = 0;
  while (start < value.size() && value[start] == ' ') ++start;
  value = value.substr(start);
  // Nine characters at most keep the number within a 32-bit long (999999999 fits), so strtol can't
  // overflow.
  if (value.empty() || value.size() > 9) return false;
  for (size_t i = 0; i < value.size(); ++i)
    if (!(value[i] >= '0' && value[i] <= '9') && !(i == 0 && (value[i] == '-' || value[i] == '+'))) return false;
  // A lone "+" or "-" gets this far, converts to 0 and is refused by the range.
  const long number = std::strtol(value.c_str(), nullptr, 10);
  if (number < kMinZoom || number > kMaxZoom) return false;
  zoom = static_cast<int32_t>(number);
  return true;
}

void CZoomDialog::OnEditChanged(wxCommandEvent&) {
  if (m_filling) return;
  // A typed number is only taken by OK: on the way to a refused value the
  // view would jump through its prefixes ("9", "99", "999" of "99999").
  // The spin follows a value it can show.
  int32_t zoom = 0;
  // Typing "150" leaves the arrows alone at "1", then moves them to 15 and 150.
  if (!ReadValue(zoom)) return;
  if (auto* spin = dynamic_cast<wxSpinButton*>(GetItem(kZoomSpinId))) spin->SetValue(zoom);
}

void CZoomDialog::OnSpin(wxCommandEvent& event) {
  // The arrows step within 5..1000: each step is shown at once.
  m_filling = true;
  SetItemInt(kZoomEditId, event.GetInt());
  m_filling = false;
  int32_t zoom = 0;
  if (ReadValue(zoom)) m_view.SetZoom(zoom);
}

void CZoomDialog::OnOk(wxCommandEvent&) {
  int32_t zoom = 0;
  if (!ReadValue(zoom)) {
    // The range message; the dialog stays for another value.
    AppMessageBox(MB_ICONWARNING, u"Please enter an integer between 5 and 1000.");
    if (auto* edit = dynamic_cast<wxTextCtrl*>(GetItem(kZoomEditId))) {
      edit->SetFocus();
      edit->SelectAll();
    }
    return;
  }
  m_view.SetZoom(zoom);
  EndDialog(IDOK);
}

void CZoomDialog::OnCancel(wxCommandEvent&) {
  // Opened at 100 and stepped to 103, the view goes back to 100.
  m_view.SetZoom(m_initial);
  EndDialog(IDCANCEL);
}
