#pragma once
// Page Setup: the program's page settings (margins, clipping threshold and
// the print options) and, in a grid, the print layout of every page, with
// the print area shown on the view while the dialog is open. The page edits
// run inside one undo step: OK validates and keeps the settings and the
// step; Cancel, or closing the window, puts back what was there before and
// undoes the page edits.

#include <wx/dialog.h>

#include <string>
#include <vector>

#include "controls/grid/Grid.h"
#include "document/pages/PrintTiles.h"

class CGridWindow;
class CZarqMap;
class CZarqView;
class wxCheckBox;
class wxChoice;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

class CPageSetupDialog : public wxDialog, public CGridCallback {
 public:
  CPageSetupDialog(wxWindow* parent, CZarqView* view);
  ~CPageSetupDialog() override;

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
    kIdPageGrid = 2043,
    // How the current page is fitted to sheets: by scale, pages across or
    // pages down, and the number; the sheets it makes.
    kIdFitMode = 2445,
    kIdFitValue = 2446,
    kIdFitSheets = 2447,
  };
  enum FitMode : int { kFitScale = 0, kFitAcross = 1, kFitDown = 2 };

  // Validates and keeps the values (false: a value was refused, with its
  // message, and the dialog stays).
  bool Accept();
  // Puts the settings back as they were.
  void RestoreSettings();
  // The refusal shown last (for the tests), empty when none.
  const std::u16string& LastRefusal() const { return m_refusal; }
  // The grid of the pages' print layout (one row per page, display order).
  CGridWindow* PageGrid() const { return m_grid; }
  const std::vector<CZarqMap*>& Pages() const { return m_pages; }
  // Fits the view's page: by scale (per cent), or to a number of pages
  // across or down; the page's layout changes at once (one undo step with
  // the dialog's other edits).
  void SetFit(FitMode mode, int32_t value);
  // "12 sheets (4 across, 3 down), 9 with ink": what printing the view's
  // page makes now.
  wxString SheetsText() const;

  // --- the page grid
  intptr_t OnNotify(GridNotify& notify) override;
  void GetCellData(int32_t code, GridCellContext& cell) override;

 private:
  void Build();
  void Fill();
  // The settings from the boxes; false (with the refusal) for a value
  // outside its range.
  bool Collect(PageSettings& out, bool report);
  void OnChange();
  void OnButton(int id);
  void BuildPageGrid(wxSizer& sizer);
  void BuildFitRow(wxSizer& sizer);
  // The fit row shows the page's layout again (after any change).
  void ShowFit();
  intptr_t CommitPageCell(GridNotify& notify);
  // Ends the step the dialog opened: kept (OK) or undone.
  void CloseTransaction(bool keep);
  void KeepGridLayout();

  CZarqView* m_view;
  PageSettings m_saved;
  bool m_layoutWasShown = false;
  std::u16string m_refusal;
  wxTextCtrl* m_margins[4] = {};
  wxTextCtrl* m_threshold = nullptr;
  wxStaticText* m_thresholdLabel = nullptr;
  wxCheckBox* m_preview = nullptr;
  wxCheckBox* m_boxes[8] = {};
  CGridWindow* m_grid = nullptr;
  wxChoice* m_fitMode = nullptr;
  wxSpinCtrl* m_fitValue = nullptr;
  wxStaticText* m_fitSheets = nullptr;
  bool m_showingFit = false;
  std::vector<CZarqMap*> m_pages;
  bool m_transactionOpen = false;
};

// The command: the dialog over the view; true after OK.
bool RunPageSetup(CZarqView& view);
