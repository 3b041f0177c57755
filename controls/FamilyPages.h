#pragma once
// The pages of a family's property sheet (General, Unions, Summary, then
// the shared Pictures and Sources pages and the custom tags) and the Family
// page of an individual's sheet: who the person's parents, siblings, mates
// and children are, and the ways to reorder children and mates.
//
// The relation is shown on two pages of the family's sheet; each page
// writes it back only when the user changed it there, so that the page
// applied last never undoes a choice made on the other.
//
// Main thread only.

#include <wx/odcombo.h>

#include <cstdint>
#include <string>

#include "controls/PropertyBinding.h"
#include "controls/RecordListPage.h"

class CGridWindow;
class CPropertySheetBase;

inline constexpr uint32_t kFamilyGeneralTemplate = 160;
inline constexpr uint32_t kFamilyUnionsTemplate = 1772;
inline constexpr uint32_t kFamilySummaryTemplate = 162;
inline constexpr uint32_t kIndividualFamilyTemplate = 153;

// The explanation of a family-line value (any value without its own text
// gets the general one).
const char* FamilyLineExplanation(int32_t value);

// A read-only combo of relation kinds whose rows are samples of the
// relation's line as the family draws it; the item data are the kinds.
class CRelationSampleCombo final : public wxOwnerDrawnComboBox {
 public:
  CRelationSampleCombo(wxWindow* parent, int id);
  // The rows of an enumeration table (id as data, display text as text).
  void FillFrom(const struct EnumEntry* table);

 protected:
  void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
  wxCoord OnMeasureItem(size_t item) const override;
};

// A relation combo's value is written only when the user changed it.
struct RelationBinding {
  int32_t loaded = -1;
  void Exchange(ExchangeContext& context, CZarqObject& object, wxWindow* control);
};

class CFamilyGeneralPage final : public CObjectPropertyPage {
 public:
  static constexpr int32_t kDisplayText = 1017;
  static constexpr int32_t kLabelColor = 2398;
  static constexpr int32_t kLabelFill = 2399;
  static constexpr int32_t kRelation = 2335;
  static constexpr int32_t kLineColor = 2397;
  static constexpr int32_t kSolidLine = 1009;
  static constexpr int32_t kFamilyLine = 2448;
  static constexpr int32_t kExplanation = 2449;
  static constexpr int32_t kComment = 2331;
  static constexpr int32_t kPicture = 1056;

  CFamilyGeneralPage(void* view, CZarqObject& family);
  ~CFamilyGeneralPage() override;
  // The family's own default line colour (the relation's colour).
  uint32_t DefaultLineColor() const;

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void DoExchange(ExchangeContext& context) override;

 private:
  void ShowExplanation();
  RelationBinding m_relation;
};

class CUnionsPage final : public CRecordListPage {
 public:
  static constexpr int32_t kType = 2353;
  static constexpr int32_t kDate = 1000;
  static constexpr int32_t kPlace = 2447;
  static constexpr int32_t kOfficiatorTitle = 2441;
  static constexpr int32_t kOfficiator = 1001;
  static constexpr int32_t kWitnesses = 2446;
  static constexpr int32_t kSource = 2445;
  static constexpr int32_t kAnnulled = 2442;
  static constexpr int32_t kRequestedBy = 2443;
  static constexpr int32_t kDivorceDate = 2345;
  static constexpr int32_t kDivorcePlace = 2346;
  static constexpr int32_t kAttorneyHusband = 2347;
  static constexpr int32_t kAttorneyWife = 2351;
  static constexpr int32_t kDivorceOfficiator = 1002;
  static constexpr int32_t kDivorceSource = 2355;
  static constexpr int32_t kComment = 2331;

  CUnionsPage(void* view, CZarqObject& family);

 protected:
  void CreateControls() override;
  void ExchangeRecord(ExchangeContext& context) override;
  const ColumnDef* GridColumns() const override;

 private:
  void ExchangeUnionChoice(ExchangeContext& context, int32_t controlId, int32_t id);
};

// The children of the page's object in a grid, and the label box that
// empties it; shared by the family's Summary and the individual's Family
// page.
class CChildrenSummaryPage : public CObjectPropertyPage {
 public:
  static constexpr int32_t kGrid = 2042;
  static constexpr int32_t kGridCaption = 2219;
  static constexpr int32_t kMakeLabel = 2200;
  static constexpr int32_t kChangeChildrenOrder = 2461;

  CGridWindow* ChildrenGrid() const { return m_grid; }
  // The children the grid shows, in row order.
  const PtrArray& ShownChildren() const { return m_children; }
  // The label box was clicked: the page is saved, the flag set, the page
  // reloaded.
  void ToggleLabel();
  // The Change Children Order dialog for the page's object, then reloaded.
  void ChangeChildrenOrder();

 protected:
  CChildrenSummaryPage(void* view, CZarqObject& object, uint32_t templateId);
  // The grid with its caption above it.
  void AddChildrenGrid(wxSizer& sizer, bool otherParentsColumn);
  void FillChildren();
  bool IsLabel();
  bool OnApply() override;
  bool OnKillActive() override;
  void BindCommonButtons();
  // The other parents of a child: its parents outside `parents`.
  static std::string OtherParentsOf(CZarqObject& child, const PtrArray& parents);

 private:
  CGridWindow* m_grid = nullptr;
  PtrArray m_children;
  bool m_otherParents = false;
};

class CFamilySummaryPage final : public CChildrenSummaryPage {
 public:
  static constexpr int32_t kFather = 1000;
  static constexpr int32_t kMother = 1001;
  // Per parent: this family's number among the parent's families, the
  // parent's other mates, the parent's children in other families.
  static constexpr int32_t kFatherFamilyNumber = 2450;
  static constexpr int32_t kFatherOtherMates = 2451;
  static constexpr int32_t kFatherOtherChildren = 2452;
  static constexpr int32_t kMotherFamilyNumber = 2455;
  static constexpr int32_t kMotherOtherMates = 2456;
  static constexpr int32_t kMotherOtherChildren = 2457;
  static constexpr int32_t kChildrenOtherParents = 2336;
  static constexpr int32_t kRelation = 2335;
  static constexpr int32_t kOrderUnknown = 2201;

  CFamilySummaryPage(void* view, CZarqObject& family);

 protected:
  void CreateControls() override;
  void DoExchange(ExchangeContext& context) override;

 private:
  void ShowParent(bool wife);
  RelationBinding m_relation;
};

class CIndividualFamilyPage final : public CChildrenSummaryPage {
 public:
  static constexpr int32_t kId = 1007;
  static constexpr int32_t kFathers = 1000;
  static constexpr int32_t kMothers = 1001;
  static constexpr int32_t kSiblings = 2212;
  static constexpr int32_t kHalfSiblings = 2213;
  static constexpr int32_t kStepSiblings = 2214;
  static constexpr int32_t kOtherSiblings = 2216;
  static constexpr int32_t kMates = 1002;
  static constexpr int32_t kFamilyRank = 2462;
  static constexpr int32_t kChangeFamilyRank = 2463;
  static constexpr int32_t kChangeMateOrder = 1014;

  CIndividualFamilyPage(void* view, CZarqObject& individual);

 protected:
  void CreateControls() override;
  void DoExchange(ExchangeContext& context) override;
};

// The family's pages, in their order (the factory's row of families).
int AddFamilyPages(void* sheet, CZarqObject& family, bool firstPage);
// The individual's Family page (the individual's row adds it after its
// Display page).
void AddIndividualFamilyPage(void* view, CPropertySheetBase& sheet, CZarqObject& individual);
