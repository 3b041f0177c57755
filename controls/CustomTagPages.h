#pragma once
// The pages of the user's own tags in object sheets. Every tag group of an
// object's collection ("dialog layout") becomes one page titled with the
// group's name: a right-aligned label and a text field per tag, in the
// group's order. The rows are placed by measure (dialog base units) in a
// panel of their own; rows that do not fit scroll with a vertical bar.
// Resting the mouse on a label shows the tag's description.
//
// InstallCustomTagPages puts the page maker and the group questions into
// the dialog hooks, through which every sheet adds these pages.
//
// Main thread only.

#include <wx/panel.h>

#include <cstdint>
#include <string>
#include <vector>

#include "controls/PropertyBinding.h"

class CCollection;
class CComboBase;
class CStaticW;
class wxScrollBar;
class wxScrollEvent;

class CCustomTagsPage final : public CObjectPropertyPage {
 public:
  static constexpr uint32_t kTemplate = 1556;
  enum : int32_t {
    kHeader = 2315,
    kFirstEdit = 3000,
    kFirstLabel = 3300,
  };
  // Tags beyond this many are not shown.
  static constexpr int kMaxRows = 250;

  CCustomTagsPage(void* view, CZarqObject& object, int group);
  ~CCustomTagsPage() override;

  int GetGroup() const { return m_group; }
  int GetRowCount() const { return static_cast<int>(m_rows.size()); }
  CStaticW* GetRowLabel(int row) const;
  CComboBase* GetEdit(int row) const;
  int32_t GetRowPropertyId(int row) const;
  wxWindow* GetRowsPanel() const { return m_panel; }
  // Null until the rows first overflow the panel.
  wxScrollBar* GetScrollBar() const { return m_bar; }
  // 0 when everything fits; else how far the rows reach below the panel.
  int GetRowScrollRange() const { return m_overflow; }
  int GetScrollPosition() const { return m_position; }
  // One scroll request of the bar (wxEVT_SCROLL_LINEUP ... THUMBTRACK);
  // `thumb` is the dragged position.
  void Scroll(wxEventType request, int thumb = 0);
  // Places the rows for the panel's size (runs on every resize).
  void PlaceRows();

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void DoExchange(ExchangeContext& context) override;

 private:
  struct Row {
    CStaticW* label = nullptr;
    CComboBase* edit = nullptr;
    int32_t propertyId = 0;
    std::u16string description;
    int top = 0;  // unscrolled, in panel pixels
  };
  void OnLabelHover(wxCommandEvent& event);
  void OnScroll(wxScrollEvent& event);
  void ScrollTo(int position);
  void MoveRows();

  int m_group;
  wxPanel* m_panel = nullptr;
  wxScrollBar* m_bar = nullptr;
  std::vector<Row> m_rows;
  int m_overflow = 0;
  int m_position = 0;
  int m_clientHeight = 0;
};

// The collection whose tags an object shows: its document's own, else the
// program's built-in one; null for an object without a collection.
const CCollection* CustomTagCollectionOf(IRuntimeObject& object);
// The group's name as UTF-8.
std::string CustomTagGroupNameUtf8(const CCollection& collection, int group);

// While one lives, groups without tags get a page too: the Tag Editor's
// preview shows every layout.
class CustomTagEmptyGroupsShown {
 public:
  CustomTagEmptyGroupsShown();
  ~CustomTagEmptyGroupsShown();
  CustomTagEmptyGroupsShown(const CustomTagEmptyGroupsShown&) = delete;
  CustomTagEmptyGroupsShown& operator=(const CustomTagEmptyGroupsShown&) = delete;

 private:
  bool m_previous;
};

// Installs the page maker and the group questions into the dialog hooks.
void InstallCustomTagPages();
