#pragma once
// The two order dialogs of the family sheets: Change Children Order (the
// order of a family's children, or of all the children of an individual
// whose children are spread over several families) and Change Spouse Order
// (the order of an individual's families). Each shows the rows in a grid
// that the user reorders with Move Before and Move After; choosing the
// other option of the pair gives the order back to the birth dates (or the
// drawing order).
//
// OK writes the order, or removes the explicit one, in one undo step of
// the document (inside the caller's open step, when there is one). Nothing
// changes before OK: an individual's own order that the dialog replaces by
// its family's is removed only then.
//
// Main thread only.

#include <wx/dialog.h>

#include <cstdint>
#include <vector>

#include "foundation/containers/PtrArray.h"

class CGridWindow;
class CZarqObject;
class wxRadioButton;

inline constexpr uint32_t kChildrenOrderTemplate = 1774;
inline constexpr uint32_t kSpouseOrderTemplate = 1773;
// The setting of the spouse grid's column layout.
inline constexpr char kSpouseOrderLayoutSetting[] = "DialogLayout\\Columns.SpouseOrder";

// What the children dialog edits for an object.
struct ChildOrderTarget {
  // The family or individual whose order property is edited (null: the
  // object cannot have one).
  CZarqObject* owner = nullptr;
  int32_t propertyId = 0;
  // The individual whose own order gives way to its family's on OK (null:
  // none).
  CZarqObject* replacedOwnOrder = nullptr;
  // The children in their present order.
  std::vector<void*> rows;
  // An explicit order of more than one entry is stored.
  bool explicitOrder = false;
};
// A family: its children and its order. An individual: the family, when
// exactly one of its families has children; else its own order over all
// of its children.
ChildOrderTarget FindChildOrderTarget(CZarqObject& object);

// An individual's families in their present order, and whether it keeps
// an explicit order of more than one.
struct SpouseOrderTarget {
  CZarqObject* owner = nullptr;
  std::vector<void*> rows;
  bool explicitOrder = false;
};
SpouseOrderTarget FindSpouseOrderTarget(CZarqObject& individual);

class COrderDialog : public wxDialog {
 public:
  static constexpr int kByDate = 1003;
  static constexpr int kByList = 1004;
  static constexpr int kMoveBefore = 1011;
  static constexpr int kMoveAfter = 1012;
  static constexpr int kHint = 2460;
  static constexpr int kGrid = 2042;

  // The rows as the grid shows them now.
  std::vector<void*> GridRows() const;
  CGridWindow* Grid() const { return m_grid; }
  bool UsesList() const;

 protected:
  COrderDialog(wxWindow* parent, uint32_t templateId, std::vector<void*> rows, bool explicitOrder);
  void Build(const char* byDateKey, const char* byDateText, const char* byListKey, const char* byListText,
             const char* hintText);
  // The grid's columns and rows.
  virtual void FillGrid() = 0;
  // OK: writes the choice; false keeps the dialog open.
  virtual bool Store() = 0;
  void UpdateControls();
  const std::vector<void*>& Rows() const { return m_rows; }
  uint32_t TemplateId() const { return m_template; }

 private:
  void Move(int offset);
  void OnOk(class wxCommandEvent& event);

  uint32_t m_template;
  std::vector<void*> m_rows;
  bool m_explicit;
  CGridWindow* m_grid = nullptr;
  wxRadioButton* m_byDate = nullptr;
  wxRadioButton* m_byList = nullptr;
};

class CChildrenOrderDialog final : public COrderDialog {
 public:
  CChildrenOrderDialog(wxWindow* parent, ChildOrderTarget target);
  const ChildOrderTarget& Target() const { return m_target; }

 protected:
  void FillGrid() override;
  bool Store() override;

 private:
  ChildOrderTarget m_target;
};

class CSpouseOrderDialog final : public COrderDialog {
 public:
  CSpouseOrderDialog(wxWindow* parent, SpouseOrderTarget target);
  ~CSpouseOrderDialog() override;

 protected:
  void FillGrid() override;
  bool Store() override;

 private:
  SpouseOrderTarget m_target;
};

// Runs the dialog for a family or an individual: true on OK.
bool ShowChildrenOrderDialog(wxWindow* parent, CZarqObject& object);
bool ShowSpouseOrderDialog(wxWindow* parent, CZarqObject& individual);
