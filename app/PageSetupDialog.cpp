#include "app/PageSetupDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>

#include "app/ZarqView.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"

namespace {

struct BoxRow {
  int id;
  const char* label;
  uint32_t bit;
  bool inverted;  // ticked while the bit is clear
};
// The option boxes and their bits, in the dialog's order.
constexpr BoxRow kBoxes[] = {
    {CPageSetupDialog::kIdCenterHorizontally, "Center &horizontally", kPageNoCenterHorizontally, true},
    {CPageSetupDialog::kIdCenterVertically, "Center &vertically", kPageNoCenterVertically, true},
    {CPageSetupDialog::kIdSkipBlank, "&Skip blank pages", kPageSkipBlankPages, false},
    {CPageSetupDialog::kIdHeader, "Print &tile and page numbers", kPagePrintHeader, false},
    {CPageSetupDialog::kIdFooter, "Print &document name and date", kPagePrintFooter, false},
    {CPageSetupDialog::kIdMarginLines, "Print &cut marks", kPagePrintMarginLines, false},
    {CPageSetupDialog::kIdHyperlinks, "Print hyper&links", kPagePrintHyperlinks, false},
    {CPageSetupDialog::kIdEasyClipping, "&Easy page clipping (overlap)", kPageEasyClipping, false},
};

wxString Inches(int32_t thousandths) { return wxString::FromUTF8(FormatFixed(thousandths / 1000.0, 3)); }

}  // namespace

CPageSetupDialog::CPageSetupDialog(wxWindow* parent, CZarqView* view)
    : wxDialog(parent, 172, "Page Setup", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      m_view(view),
      m_saved(GetPageSettings()) {
  SetName("PageSetup");
  m_layoutWasShown = view && view->IsPageLayoutShown();
  Build();
  Fill();
  if (m_view) m_view->ShowPageLayout(true);
}

void CPageSetupDialog::Build() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* marginsBox = new wxStaticBoxSizer(wxVERTICAL, this, "Margins (inches)");
  auto* grid = new wxFlexGridSizer(2, 4, 6, 8);
  const int ids[4] = {kIdMarginLeft, kIdMarginRight, kIdMarginTop, kIdMarginBottom};
  const char* labels[4] = {"&Left:", "&Right:", "&Top:", "&Bottom:"};
  for (int i = 0; i < 4; ++i) {
    grid->Add(new wxStaticText(marginsBox->GetStaticBox(), wxID_ANY, labels[i]), 0, wxALIGN_CENTER_VERTICAL);
    m_margins[i] = new wxTextCtrl(marginsBox->GetStaticBox(), ids[i], "", wxDefaultPosition, wxSize(90, -1));
    grid->Add(m_margins[i], 0);
  }
  marginsBox->Add(grid, 0, wxALL, 6);
  top->Add(marginsBox, 0, wxEXPAND | wxALL, 8);

  auto* options = new wxStaticBoxSizer(wxVERTICAL, this, "Print options");
  wxWindow* box = options->GetStaticBox();
  m_preview = new wxCheckBox(box, kIdPreview, "&Preview print area");
  options->Add(m_preview, 0, wxALL, 3);
  for (int i = 0; i < 8; ++i) {
    m_boxes[i] = new wxCheckBox(box, kBoxes[i].id, wxString::FromUTF8(kBoxes[i].label));
    options->Add(m_boxes[i], 0, wxALL, 3);
  }
  auto* thresholdRow = new wxBoxSizer(wxHORIZONTAL);
  m_thresholdLabel = new wxStaticText(box, kIdThresholdLabel, "Page clipping &threshold (inches):");
  m_threshold = new wxTextCtrl(box, kIdThreshold, "", wxDefaultPosition, wxSize(90, -1));
  thresholdRow->Add(m_thresholdLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  thresholdRow->Add(m_threshold, 0);
  options->Add(thresholdRow, 0, wxALL, 3);
  top->Add(options, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

  auto* buttons = new wxStdDialogButtonSizer;
  buttons->AddButton(new wxButton(this, wxID_OK));
  buttons->AddButton(new wxButton(this, wxID_CANCEL));
  buttons->Realize();
  top->Add(buttons, 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(top);

  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnChange(); });
  Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnChange(); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnButton(wxID_OK); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnButton(wxID_CANCEL); }, wxID_CANCEL);
  // Closing by the window's frame is Cancel.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnButton(wxID_CANCEL); });
}

void CPageSetupDialog::Fill() {
  const PageSettings& s = m_saved;
  const int32_t margins[4] = {s.marginLeft, s.marginRight, s.marginTop, s.marginBottom};
  for (int i = 0; i < 4; ++i) m_margins[i]->ChangeValue(Inches(margins[i]));
  m_threshold->ChangeValue(Inches(ThresholdForDialog(s)));
  m_preview->SetValue(true);
  for (int i = 0; i < 8; ++i) {
    const bool set = (s.flags & kBoxes[i].bit) != 0;
    m_boxes[i]->SetValue(kBoxes[i].inverted ? !set : set);
  }
  const bool easy = (s.flags & kPageEasyClipping) != 0;
  m_threshold->Enable(easy);
  m_thresholdLabel->Enable(easy);
}

bool CPageSetupDialog::Collect(PageSettings& out, bool report) {
  out = m_saved;
  uint32_t flags = m_saved.flags;
  for (int i = 0; i < 8; ++i) {
    const bool ticked = m_boxes[i]->GetValue();
    const bool set = kBoxes[i].inverted ? !ticked : ticked;
    flags = set ? (flags | kBoxes[i].bit) : (flags & ~kBoxes[i].bit);
  }
  out.flags = flags;
  wxTextCtrl* edits[5] = {m_margins[0], m_margins[1], m_margins[2], m_margins[3], m_threshold};
  int32_t* targets[5] = {&out.marginLeft, &out.marginRight, &out.marginTop, &out.marginBottom, &out.threshold};
  for (int i = 0; i < 5; ++i) {
    const int32_t maximum = i == 4 ? kPageThresholdMax : kPageMarginMax;
    if (i == 4 && !m_threshold->IsEnabled()) {
      out.threshold = ThresholdForDialog(m_saved);
      continue;
    }
    const std::string text(edits[i]->GetValue().utf8_str());
    double inches = 0;
    const bool parsed = ParseDecimal(text, inches);
    const double thousandths = inches * 1000.0;
    if (!parsed || thousandths < 0 || std::llround(thousandths) > maximum) {
      if (report) {
        m_refusal = u"Please enter a number between " + Utf8ToU16(FormatFixed(0, 3)) + u" and " +
                    Utf8ToU16(FormatFixed(maximum / 1000.0, 3)) + u".";
        AppMessageBox(0x30, m_refusal);
        edits[i]->SetFocus();
        edits[i]->SelectAll();
      }
      return false;
    }
    *targets[i] = static_cast<int32_t>(std::llround(thousandths));
  }
  return true;
}

void CPageSetupDialog::OnChange() {
  if (!m_threshold) return;
  const bool easy = m_boxes[7]->GetValue();
  m_threshold->Enable(easy);
  m_thresholdLabel->Enable(easy);
  PageSettings live;
  if (Collect(live, false)) {
    GetPageSettings() = live;
    ClearPrinterMetrics();
  }
  if (m_view) {
    m_view->ShowPageLayout(m_preview->GetValue());
    m_view->InvalidateAll();
  }
}

bool CPageSetupDialog::Accept() {
  PageSettings s;
  if (!Collect(s, true)) return false;
  m_refusal.clear();
  GetPageSettings() = s;
  SavePageSettings();
  ClearPrinterMetrics();
  if (m_view) m_view->ShowPageLayout(m_layoutWasShown);
  return true;
}

void CPageSetupDialog::Restore() {
  GetPageSettings() = m_saved;
  ClearPrinterMetrics();
  if (m_view) m_view->ShowPageLayout(m_layoutWasShown);
}

void CPageSetupDialog::OnButton(int id) {
  if (id == wxID_OK) {
    if (!Accept()) return;
  } else {
    Restore();
  }
  if (IsModal()) {
    EndModal(id);
  } else {
    Hide();
  }
}

bool RunPageSetup(CZarqView& view) {
  CPageSetupDialog dialog(view.GetFrame() ? static_cast<wxWindow*>(view.GetFrame()) : view.Canvas(), &view);
  return dialog.ShowModal() == wxID_OK;
}
