#pragma once
// The individual's education and occupation lists: the records in a grid,
// the selected one's values in the controls below it.

#include <cstdint>

#include <wx/bookctrl.h>

#include "controls/DialogBase.h"
#include "controls/RecordListPage.h"
#include "controls/SmallRecordPages.h"

inline constexpr uint32_t kEducationListTemplate = 1755;
inline constexpr uint32_t kOccupationListTemplate = 1756;

// A list of the individual's records. Other pages edit the last record of
// each list through the individual's shortcuts (occupation, employer,
// income, education, e-mail and telephones): a list page the user never
// opened writes nothing at OK, so that such a record, made after the page
// read its list, is kept.
template <class ListPage>
class TOpenedListPage : public ListPage {
 public:
  using ListPage::ListPage;
  bool WasShown() const { return m_shown; }

 protected:
  bool OnInitDialog() override {
    ListPage::OnInitDialog();
    CPropertySheetBase* sheet = this->GetSheet();
    if (sheet && sheet->GetBookCtrl())
      sheet->GetBookCtrl()->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, &TOpenedListPage::OnPageChanged, this);
    m_shown = sheet && sheet->GetActivePageIndex() == sheet->GetPageIndex(this);
    return true;
  }
  bool OnApply() override { return !m_shown || ListPage::OnApply(); }

 private:
  void OnPageChanged(wxBookCtrlEvent& event) {
    event.Skip();
    wxBookCtrlBase* book = this->GetSheet() ? this->GetSheet()->GetBookCtrl() : nullptr;
    if (!book || event.GetSelection() == wxNOT_FOUND) return;
    if (book->GetPage(static_cast<size_t>(event.GetSelection())) == this) m_shown = true;
  }
  bool m_shown = false;
};
using CIndividualRecordListPage = TOpenedListPage<CPropertyGridPage>;
using CIndividualContactListPage = TOpenedListPage<CContactListPage>;

class CEducationListPage final : public CIndividualRecordListPage {
 public:
  explicit CEducationListPage(void* view, CZarqObject& owner);

 protected:
  void CreateControls() override;
  const ColumnDef* GridColumns() const override;
};

class COccupationListPage final : public CIndividualRecordListPage {
 public:
  explicit COccupationListPage(void* view, CZarqObject& owner);

 protected:
  void CreateControls() override;
  const ColumnDef* GridColumns() const override;
};
