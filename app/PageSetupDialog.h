#pragma once
// Page Setup: the program's page settings (margins, clipping threshold and
// the print options) with the print area shown on the view while the
// dialog is open. OK validates and keeps the settings; Cancel, or closing
// the window, puts back what was there before.

#include <wx/dialog.h>

#include <string>

#include "document/pages/PrintTiles.h"

class CZarqView;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

class CPageSetupDialog : public wxDialog {
 public:
  CPageSetupDialog(wxWindow* parent, CZarqView* view);

  // The controls' ids (the dialog's own numbers).
  enum : int {
    kIdMarginLeft = 1155,
    kIdMarginTop = 1156,
    kIdMarginRight = 1159,
    kIdMarginBottom = 1160,
    kIdThreshold = 1161,
    kIdThresholdLabel = 1070,
    kIdSkipBlank = 1009,
    kIdHeader = 1010,
    kIdFooter = 1011,
    kIdMarginLines = 1012,
    kIdEasyClipping = 1013,
    kIdHyperlinks = 1014,
    kIdCenterHorizontally = 1015,
    kIdCenterVertically = 1016,
    kIdPreview = 2440,
  };

  // Validates and keeps the values (false: a value was refused, with its
  // message, and the dialog stays).
  bool Accept();
  // Puts the settings back as they were.
  void Restore();
  // The refusal shown last (for the tests), empty when none.
  const std::u16string& LastRefusal() const { return m_refusal; }

 private:
  void Build();
  void Fill();
  // The settings from the boxes; false (with the refusal) for a value
  // outside its range.
  bool Collect(PageSettings& out, bool report);
  void OnChange();
  void OnButton(int id);

  CZarqView* m_view;
  PageSettings m_saved;
  bool m_layoutWasShown = false;
  std::u16string m_refusal;
  wxTextCtrl* m_margins[4] = {};
  wxTextCtrl* m_threshold = nullptr;
  wxStaticText* m_thresholdLabel = nullptr;
  wxCheckBox* m_preview = nullptr;
  wxCheckBox* m_boxes[8] = {};
};

// The command: the dialog over the view; true after OK.
bool RunPageSetup(CZarqView& view);
