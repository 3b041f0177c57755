#pragma once
// The record pages that object sheets share: Sources (the object's source
// citations in a grid, the selected one's values below it) and References
// (the objects that refer to the object).

#include <cstdint>

#include "controls/RecordListPage.h"

class CPropertyPageBase;
class IRuntimeObject;
class wxStaticText;

inline constexpr uint32_t kSourcesPageTemplate = 1776;
inline constexpr uint32_t kReferencesPageTemplate = 1753;
// The Sources page's labels: each field's control identifier plus this.
inline constexpr int32_t kSourceLabelBase = 20000;

class CSourcesPage : public CRecordListPage {
 public:
  CSourcesPage(void* view, CZarqObject& object);

 protected:
  void CreateControls() override;
  void ExchangeRecord(ExchangeContext& context) override;
  bool ValidateRecord(CZarqObject& record) override;
  const ColumnDef* GridColumns() const override;
};

class CReferencesPage : public CObjectPropertyPage {
 public:
  static constexpr int32_t kLabelId = 2367;
  static constexpr int32_t kPropertiesButton = 1011;
  CReferencesPage(void* view, CZarqObject& object);
  // The objects shown, in row order.
  const PtrArray& Referrers() const { return m_referrers; }
  // Opens the sheet of the object of that row; the sheet's answer.
  int OpenReferrer(int32_t row);

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void DoExchange(ExchangeContext&) override {}
  bool OnKillActive() override { return true; }
  bool OnApply() override { return true; }

 private:
  void Fill();
  CGridWindow* m_grid = nullptr;
  PtrArray m_referrers;
};

// The page of a record template (1776, 1753) for an object; null for
// templates this part does not make (the Pictures page) or objects that
// cannot have it.
CPropertyPageBase* MakeRecordPage(void* view, IRuntimeObject& object, uint32_t templateId);
