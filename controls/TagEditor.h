#pragma once
// The Tag Editor and the Tag Definitions sheets.
//
// The Tag Editor edits, per collection that takes the user's own tags, the
// tag groups ("layouts": a name, a second text and the tags they show) and
// the custom tags themselves, directly in the document's collections inside
// one undo step: OK keeps the step, Cancel rolls every change back at once
// (after asking, when anything was changed). Preview shows the sheet of a
// scratch object of the collection's kind that never enters the document
// or its history.
//
// The Tag Definitions sheet lists every property of each such collection.
//
// Main thread only.

#include <cstdint>
#include <string>

#include "controls/DialogBase.h"
#include "controls/grid/Grid.h"

class CCollection;
class CCollectionSet;
class CGlobal;
class CGridWindow;

inline constexpr uint32_t kTagEditorCommand = 1119;
inline constexpr uint32_t kTagDefinitionsTitle = 4021;

// Whether a collection takes custom tags and tag groups.
bool CollectionTakesCustomTags(const CCollection& collection);

// The sheet that holds the Tag Editor's pages: one modified flag for all of
// them, and Cancel that asks before it drops changes.
class CTagEditorSheet final : public CPropertySheetBase {
 public:
  explicit CTagEditorSheet(wxWindow* parent);
  bool IsModified() const { return m_modified; }
  void SetModified() { m_modified = true; }

 protected:
  bool OnInitDialog() override;

 private:
  void OnCancel(wxCommandEvent& event);
  bool m_modified = false;
};

class CTagEditorPage final : public CPropertyPageBase, public CGridCallback {
 public:
  static constexpr uint32_t kTemplate = 1558;
  enum : int32_t {
    kCaption = 2320,
    kLayouts = 2322,
    kTags = 2323,
    kNewLayout = 2324,
    kDeleteLayout = 2325,
    kLayoutUp = 1013,
    kLayoutDown = 1014,
    kNewTag = 2326,
    kDeleteTag = 2327,
    kTagUp = 1015,
    kTagDown = 1016,
    kPreview = 2066,
  };
  // The columns of the two grids.
  enum : int32_t { kLayoutName = 0, kLayoutText = 1 };
  enum : int32_t { kTagName = 0, kTagDisplayName = 1, kTagDescription = 2 };

  CTagEditorPage(CGlobal& document, CCollection& collection);
  ~CTagEditorPage() override;

  CCollection& GetCollection() const { return m_collection; }
  CGridWindow* LayoutGrid() const { return m_layouts; }
  CGridWindow* TagGrid() const { return m_tags; }
  // The selected layout (-1 none) and tag row (-1 none).
  int SelectedLayout() const;
  int SelectedTag() const;
  void SelectLayout(int layout);
  void SelectTag(int row);

  // What the buttons do.
  void NewLayout();
  void DeleteLayout();
  void MoveLayout(int offset);
  void NewTag();
  void DeleteTag();
  void MoveTag(int offset);
  // Runs the preview sheet modally.
  void Preview();

  // What a committed cell does: false refuses the text (the user was told).
  bool RenameLayout(int layout, const std::u16string& name);
  bool SetLayoutText(int layout, const std::u16string& text);
  bool SetTagName(int row, const std::u16string& name);
  bool SetTagDisplayName(int row, const std::u16string& text);
  bool SetTagDescription(int row, const std::u16string& text);
  // The text the refusal of a tag name shows; empty when the name is free
  // to use in the selected layout at that row.
  std::u16string TagNameRefusal(int row, const std::u16string& name) const;

  void UpdateButtons();
  // Ends an open cell edit of either grid; false when one was refused.
  bool EndEdits();

  // CGridCallback
  intptr_t OnNotify(GridNotify& notify) override;
  void GetCellData(int32_t code, GridCellContext& cell) override;

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  bool OnApply() override;

 private:
  void FillLayouts();
  void FillTags();
  void Changed();
  void OnButton(wxCommandEvent& event);
  intptr_t CommitCell(GridNotify& notify);

  CGlobal& m_document;
  CCollection& m_collection;
  CGridWindow* m_layouts = nullptr;
  CGridWindow* m_tags = nullptr;
  bool m_modified = false;
};

class CTagDefinitionsPage final : public CPropertyPageBase, public CGridCallback {
 public:
  static constexpr uint32_t kTemplate = 1559;
  enum : int32_t { kGrid = 2042 };
  enum : int32_t {
    kColDisplayName = 0,
    kColName,
    kColType,
    kColCustom,
    kColStored,
    kColRead,
    kColDescription,
    kColId,
  };

  CTagDefinitionsPage(const CCollectionSet& set, const CCollection& collection);
  ~CTagDefinitionsPage() override;
  const CCollection& GetCollection() const { return m_collection; }
  CGridWindow* Grid() const { return m_grid; }
  // What a double click on a row does: an enumeration's values to the
  // clipboard (true), a reference's collection page made current (true).
  bool ActivateRow(int row);

  intptr_t OnNotify(GridNotify& notify) override;

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;

 private:
  const CCollectionSet& m_set;
  const CCollection& m_collection;
  CGridWindow* m_grid = nullptr;
};

// The document's Tag Editor command: IDOK (one undo step kept) or IDCANCEL
// (everything rolled back).
int EditCustomTags(CGlobal& document, wxWindow* parent);
// The document's Tag Definitions command.
int ShowTagDefinitions(const CCollectionSet& set, wxWindow* parent);
// The text the clipboard receives for an enumeration's values.
std::u16string DescribeEnumerationValues(const CCollection& collection, int32_t id);
