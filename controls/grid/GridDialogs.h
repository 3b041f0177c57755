#pragma once
// The grid's own three dialogs, each with a grid of its own and its own
// callback, translated through their dialog keys:
//
// - Column Properties (template 103, "GridColumnProperties"): one row per
//   column of the target grid in display order, with a check box that shows
//   or hides it, its names, its width and its description. Moving a row
//   moves the column at once; Reset Layout asks the target's owner for its
//   default layout. Cancel puts back the visibility, order and widths the
//   target had when the dialog opened.
// - Find & Replace (template 108, "GridFindAndReplace"): finds and replaces
//   texts down one column of the target (CGrid::FindReplace). The find
//   history lasts for the run and is shared by every grid; the replacement
//   history and the two options are kept in the settings ("Find.Replace.With",
//   "Find.Replace.Flags"). Over a column that cannot be edited only the
//   find controls show, under the caption "Find".
// - Pick Text (template 109, "GridPickText"): the distinct texts of a
//   column with their counts; the chosen one goes to the Find box.
//
// Each runs modally over the target grid's window. Main thread only.

#include <wx/dialog.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/grid/GridWindow.h"
#include "foundation/text/TextBuffer.h"

class CComboBase;
class wxButton;
class wxCheckBox;
class wxStaticText;

// Template numbers and control identifiers.
inline constexpr uint32_t kGridColumnPropertiesTemplate = 103;
inline constexpr uint32_t kGridFindReplaceTemplate = 108;
inline constexpr uint32_t kGridPickTextTemplate = 109;
enum GridDialogControl : int32_t {
  kGridColumnsSelectText = 1043,
  kGridColumnsMoveText = 1044,
  kGridColumnsGrid = 4043,
  kGridMoveBefore = 1025,
  kGridMoveAfter = 1026,
  kGridMoveFirst = 1027,
  kGridMoveLast = 1028,
  kGridResetLayout = 1029,
  kGridFindText = 2650,
  kGridFindCombo = 2026,
  kGridPickTextButton = 2323,
  kGridReplaceText = 1042,
  kGridReplaceCombo = 2028,
  kGridMatchCase = 2043,
  kGridEntireCells = 1041,
  kGridReplaceButton = 1039,
  kGridReplaceAllButton = 1040,
  kGridPickGrid = 2042,
};
// The settings values of Find & Replace and their option bits.
inline constexpr const char* kFindReplaceWithValue = "Find.Replace.With";
inline constexpr const char* kFindReplaceFlagsValue = "Find.Replace.Flags";
inline constexpr uint32_t kFindReplaceMatchCase = 0x10000;
inline constexpr uint32_t kFindReplaceEntireCells = 0x20000;
inline constexpr int32_t kFindHistoryMax = 20;

// Column Properties over the target; the column at that display position
// is current. 1 (OK) or 2 (Cancel).
int RunGridColumnProperties(CGridWindow& target, int32_t position);
// Find & Replace on the clicked cell (row -1: no row was clicked).
int RunGridFindReplace(CGridWindow& target, int32_t row, int32_t position);
// Pick Text over a column (column number) of the target: true and the
// chosen text, or false.
bool RunGridPickText(wxWindow* parent, CGrid& target, int32_t columnNumber, const std::u16string& current,
                     std::u16string& chosen);

// The find history of the run (most recent first), for the tests.
std::vector<std::u16string> GridFindHistory();
void ClearGridFindHistory();
// The column's width word as the Width column shows it ("120 px", "33.33 %",
// "100 prop", "50 DLU", "20 BF"; a mode-0 width without a unit).
std::u16string GridWidthText(uint32_t widthWord);

class CGridColumnPropertiesDialog final : public wxDialog {
 public:
  CGridColumnPropertiesDialog(CGridWindow& target, int32_t position);
  ~CGridColumnPropertiesDialog() override;
  CGridWindow& GridWindow() noexcept { return *m_grid; }
  bool Changed() const noexcept { return m_changed; }
  // What the dialog does after its run: OK marks a changed layout as the
  // user's; Cancel loads the layout saved at the start. Then notification
  // 13 and the focus to the target.
  void Finish(int result);

 private:
  class Callback;
  void Fill();
  void RelayoutTarget();
  void OnButton(wxCommandEvent& event);

  CGridWindow& m_target;
  TextBuffer m_savedLayout;
  std::vector<bool> m_savedHidden;  // by column number
  int32_t m_current;
  bool m_changed = false;
  CGridWindow* m_grid = nullptr;
  wxButton* m_reset = nullptr;
  std::unique_ptr<Callback> m_callback;
};

class CGridFindReplaceDialog final : public wxDialog {
 public:
  CGridFindReplaceDialog(CGridWindow& target, int32_t row, int32_t position);
  ~CGridFindReplaceDialog() override;
  CComboBase* FindCombo() const noexcept { return m_find; }
  CComboBase* ReplaceCombo() const noexcept { return m_replace; }
  bool IsFindOnly() const noexcept { return !m_editable; }
  // The buttons' work (the tests press them as the user does).
  int32_t FindNext();
  int32_t Replace(bool all);
  void Pick();
  // Writes the replacement history and the options to the settings.
  void StoreSettings();

 private:
  int32_t Run(bool replacing, bool all);
  void OnButton(wxCommandEvent& event);
  uint32_t Options() const;

  CGridWindow& m_target;
  int32_t m_columnNumber;
  bool m_editable;
  TextBuffer m_replaceHistory;
  CComboBase* m_find = nullptr;
  CComboBase* m_replace = nullptr;
  wxCheckBox* m_matchCase = nullptr;
  wxCheckBox* m_entireCells = nullptr;
};

class CGridPickTextDialog final : public wxDialog {
 public:
  CGridPickTextDialog(wxWindow* parent, CGrid& target, int32_t columnNumber, const std::u16string& current);
  ~CGridPickTextDialog() override;
  CGridWindow& GridWindow() noexcept { return *m_grid; }
  // The current row's text.
  std::u16string Chosen();

 private:
  class Callback;
  CGridWindow* m_grid = nullptr;
  std::unique_ptr<Callback> m_callback;
};
