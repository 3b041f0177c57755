#pragma once
// The Problem Spotter's window: the document's likely mistakes
// (objects/checks/ProblemSpotter.h) in a grid of eight columns (row, name,
// ID, ZarqMap, "Data" or "Display", message, related ID, fix), for the
// whole document or only the problems that touch the selection it was
// opened for. A click selects the object (or, in the related column, the
// related object) in the diagram; a click on "Click to fix the problem"
// repairs it in one undo step. One window per document, made on first use,
// kept hidden or shown until the document closes; it lists again whenever
// the document changed.
//
// The automatic Problem Spotter (the "Flags" bit 18 clear) keeps the
// active document's count in the status bar's second pane, made again at
// idle only after a change.
//
// Every object the window remembers (the clicked problem, the selection)
// is held by identity and checked before it is used. Main thread only.

#include <wx/frame.h>

#include <cstdint>
#include <string>
#include <vector>

#include "controls/grid/Grid.h"
#include "objects/checks/ProblemSpotter.h"

class CGridWindow;
class CZarqDocument;
class CZarqView;
class wxMenu;
class wxStatusBar;

inline constexpr int kCmdProblemFix = 3044;

// The grid's columns.
enum ProblemColumn : int32_t {
  kProblemColumnRow,
  kProblemColumnName,
  kProblemColumnId,
  kProblemColumnPage,
  kProblemColumnKind,
  kProblemColumnMessage,
  kProblemColumnRelated,
  kProblemColumnFix,
  kProblemColumnCount,
};

// The caption for `count` problems: of the selection, or of the document
// with its title.
std::u16string ProblemSpotterCaption(int32_t count, bool selection, const std::u16string& documentTitle);
// The status pane's text of a count: empty for none, else the count with
// thousands separators ("1,234,567").
std::u16string ProblemPaneText(int32_t count);

class CProblemSpotterDlg : public wxFrame, public CGridCallback {
 public:
  static CProblemSpotterDlg* Open(CZarqDocument& document);
  static CProblemSpotterDlg* Find(const CZarqDocument& document);
  ~CProblemSpotterDlg() override;

  // Lists the problems of the document (selection empty) or of the
  // selection, and shows the window.
  void ShowFor(const PtrArray& selection);
  // Lists again (the list itself is made again only after a change).
  void Relist();
  // A click on a cell as the user makes it: selects the object in the
  // diagram, or runs the fix on the fix column.
  void ClickCell(int32_t row, int32_t column);
  // The fix of the row's problem (command 3044); false when nothing
  // changed.
  bool FixRow(int32_t row);

  CGridWindow& GridWindow() const noexcept { return *m_grid; }
  int32_t RowCount() const noexcept { return static_cast<int32_t>(m_keys.size()); }
  const ProblemKey& KeyOfRow(int32_t row) const { return m_keys.at(static_cast<size_t>(row)); }
  std::u16string CaptionText() const;
  // Drops everything that points into the document (it is closing).
  void Detach();

  // --- CGridCallback
  intptr_t OnNotify(GridNotify& notify) override;

 private:
  friend void HideProblemSpottersWithDocuments(bool hide);
  CProblemSpotterDlg(CZarqDocument& document, wxWindow* parent);
  CZarqView* View() const;
  void OnClose(wxCloseEvent& event);

  CZarqDocument* m_document;
  CGlobal* m_global;
  CGridWindow* m_grid = nullptr;
  // The selection the window was opened for, by identity.
  struct Ref {
    IRuntimeObject* object;
    int32_t typeCode;
    std::u16string id;
  };
  std::vector<Ref> m_selection;
  bool m_forSelection = false;
  std::vector<ProblemKey> m_keys;
  ProblemKey m_clicked;
  bool m_hasClicked = false;
  // Placed over the main window once, at its first showing.
  bool m_placed = false;
  uint32_t m_listStamp = 0xFFFFFFFF;
};

// The commands 531 and 532 of the view: the window over the document or
// the view's selection.
void ShowProblemSpotter(CZarqView& view, bool selection);
// Its two menu items (531, 532), texts by their command names: the one
// maker for every menu that offers them.
void AppendProblemSpotterMenuItems(wxMenu& menu);
void CloseProblemSpotter(CZarqDocument& document);
// The automatic Problem Spotter's count in the status bar, for the
// editor's idle time: the active document's list is made again only after
// a change.
void UpdateProblemPane();
// The count the pane shows now (for the tests); -1 when it shows none.
int32_t ProblemPaneCount();
// Every document's Problem Spotter goes out of sight with the documents'
// windows (its visibility kept in the document's problem word) and comes
// back with them as it was.
void HideProblemSpottersWithDocuments(bool hide);
// A double click on the status bar's problem pane (1) opens the Problem
// Spotter of the active document; installed on the main window's bar.
void BindProblemPaneDoubleClick(wxStatusBar& bar);
