#pragma once
// The Zoom dialog (template 201) of a diagram view: an edit (2000) with its
// spin (2001) holding the zoom in percent. Each step of the spin's arrows is
// applied to the view at once; a typed value is not (its prefixes are not
// the zoom the user means) until OK, or Enter in the edit, checks it (an
// integer from 5 to 1000, else the range message and the dialog stays) and
// applies it; Cancel puts back the zoom the view had when the dialog
// opened.

#include "controls/DialogBase.h"

class CZarqView;
class wxSpinCtrl;

inline constexpr uint32_t kZoomDialogTemplate = 201;
inline constexpr int32_t kZoomEditId = 2000;
inline constexpr int32_t kZoomSpinId = 2001;

class CZoomDialog : public CDialogBase {
 public:
  CZoomDialog(CZarqView& view, wxWindow* parent);

  // The zoom the dialog opened with (Cancel returns to it).
  int32_t GetInitialZoom() const { return m_initial; }
  // The edit's value when it is an integer within 5..1000, else false.
  bool ReadValue(int32_t& zoom) const;

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;

 private:
  void OnEditChanged(wxCommandEvent& event);
  void OnSpin(wxCommandEvent& event);
  void OnOk(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);

  CZarqView& m_view;
  int32_t m_initial = 100;
  bool m_filling = false;
};
