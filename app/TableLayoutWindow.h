#pragma once
// The table layout view of a document: a window of its own (one per
// document, made on first use and kept until the document closes) that
// lists the objects of one kind in a grid, one row per object and one
// column per property, or the document's find results of that kind. Its
// toolbar switches the kind, goes back and forward through the objects
// visited, runs Find and leaves or enters the find results; the rows can be
// edited in place, deleted, hidden and shown in the diagram.
//
// Every change to the document is one undo step: a cell edit ("Edit Cell
// '<column>'"), a row operation ("Delete <kind>"), and a grid operation that
// changes many cells (paste, erase column, find and replace), which Escape
// aborts with the document left as it was.
//
// The visited objects and the find results are held by identity (kind and
// ID): an object deleted since is dropped, never reached. Each kind keeps
// its own column set (order, widths, hidden columns) under
// "TableLayout\Columns.<collection>"; a damaged set gives the kind's
// default columns.
//
// Main thread only.

#include <wx/frame.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "controls/grid/Grid.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/text/TextBuffer.h"

class CGlobal;
class CGridWindow;
class CZarqDocument;
class CZarqView;
class IRuntimeObject;
class wxCheckBox;
class wxMenu;
class wxToolBar;

// Commands of the view that open the table.
enum : int {
  kCmdTableLayoutShow = 510,
  kCmdTableLayoutFirstKind = 511,  // to 530: one per kind
  kCmdTableLayoutLastKind = 530,
  kCmdProblemSpotter = 531,
  kCmdProblemSpotterSelection = 532,
  kCmdTableLayoutFindResults = 691,
};

// Commands of the window's toolbar and menus.
enum : int {
  kTableHyperlinkBack = 1113,
  kTableHyperlinkForward = 1114,
  kTableFind = 2039,
  kTableFindAgain = 1016,
  kTableFindMore = 1015,
  kTableFindLess = 1078,
  kTableProperties = 809,
  kTableShowInDiagram = 1077,
  kTableDeleteRows = 4178,
  kTableHideRows = 40053,
  // The Hide item of the rows' menu: the grid's own Remove (40053) would
  // take the rows off the grid only, and a refill would bring them back.
  kTableHideRowsItem = 4177,
  kTableConsolidateRows = 4179,
  kTableDeleteCustomTag = 2900,
  kTableAutoSelect = 2050,
  kTableGridId = 2042,
  kTableToolbarId = 2041,
  kTableUndo = 57643,
  kTableRedo = 57644,
  // The rows' own commands, in the kind's submenu of the rows' menu.
  kTableLabelProperties = 735,
  kTableFitToPicture = 736,
  kTableFitToText = 737,
  kTableFitAutomatically = 738,
  kTableOutlineText = 739,
  kTableNewSourceRecord = 844,
  kTableSourceAssignNew = 845,
  kTableSourceAssignExisting = 846,
  kTableContactAssignExisting = 847,
  // The pictures' commands, run by the main window on the document.
  kTableMovePictures = 4156,
  kTableFlushPictures = 4157,
  kTablePictureView = 1117,
};
// The application flag that hides the table's picture preview.
inline constexpr uint32_t kAppFlagNoTablePicturePreview = 0x10;
inline constexpr uint32_t kTableLayoutTemplate = 1544;

// The kind buttons of the toolbar, in toolbar order.
struct TableKindButton {
  int command;
  int32_t kind;
};
const std::vector<TableKindButton>& TableLayoutKindButtons();
// The kind a toolbar button shows, a view command 511-530 opens; 0 for
// another command.
int32_t TableLayoutKindOfButton(int command);
int32_t TableLayoutKindOfCommand(int command);

// What a click on a link cell of the table leads to: an object of the
// document to go to, or an address to open (a mail address, a web page).
struct TableLinkTarget {
  IRuntimeObject* object = nullptr;
  enum class Open { kNone, kMail, kWeb, kSourceUrl } open = Open::kNone;
  std::u16string address;
};
// The target of the link at `part` (0-based, the item of a list cell) of
// the object's property: the columns whose texts stand for related objects
// (a family's children's ages, an individual's mates and children's ages)
// map the part through the object; an individual's mail and web addresses
// and a source's URL are opened; any other reference leads to its object
// (the part's item of a list). Nothing for a part out of range.
TableLinkTarget ResolveTableLink(IRuntimeObject& object, int32_t propertyId, int32_t part);
// Whether the table shows the property as a link cell (one link, or one per
// item for a list).
bool IsTableLinkColumn(int32_t typeCode, const class CPropertyDef& definition, bool* multi);

// The objects visited, by identity, with a current position.
class TableLayoutHistory {
 public:
  struct Entry {
    IRuntimeObject* object = nullptr;
    int32_t typeCode = 0;
    std::u16string id;
    int32_t kind = 0;
    int32_t column = 0;
  };
  // Records a visit after the current position (later entries go).
  void Record(IRuntimeObject* object, int32_t kind, int32_t column);
  // Drops the entries whose objects are gone from the document.
  void DropGone(CGlobal& global);
  bool CanBack() const noexcept { return m_position > 0; }
  bool CanForward() const noexcept { return m_position + 1 < static_cast<int32_t>(m_entries.size()); }
  bool AtEnd() const noexcept { return m_position + 1 >= static_cast<int32_t>(m_entries.size()); }
  // The entry moved to, null when there is none that way.
  const Entry* Back();
  const Entry* Forward();
  int32_t Size() const noexcept { return static_cast<int32_t>(m_entries.size()); }
  int32_t Position() const noexcept { return m_position; }

 private:
  std::vector<Entry> m_entries;
  int32_t m_position = -1;
};

class CTableLayoutDlg : public wxFrame, public CGridCallback {
 public:
  // The document's window, made on first use; null without a document.
  static CTableLayoutDlg* Open(CZarqDocument& document);
  static CTableLayoutDlg* Find(const CZarqDocument& document);
  ~CTableLayoutDlg() override;

  // Switches to the kind and shows the window (restored and raised).
  void ShowKind(int32_t kind);
  // Enters (true) or leaves the find-results mode and shows the window.
  void ShowFindResults(bool on);
  // Switches kind; refused (false) while a cell is being edited.
  bool SwitchKind(int32_t kind);
  // Leaves or enters the find-results mode (the rows are made again).
  void SetFindResultsMode(bool on);
  bool IsFindResultsMode() const noexcept { return m_findMode; }
  int32_t GetKind() const noexcept { return m_kind; }
  // The rows again from the document (the current row kept when it is
  // still listed), the caption and the toolbar.
  void Refill();
  // Repaints the grid's cells from the document.
  void RedrawGrid();
  // The find results: replaced by, added to (once each) or taken from by
  // the objects, then the window shows them.
  void SetFindResults(const PtrArray& objects);
  void AppendFindResults(const PtrArray& objects);
  void SubtractFindResults(const PtrArray& objects);

  // Goes to the object: its kind, its row (leaving the find results when
  // it is not among them); false when it is gone or has no row.
  bool GoToObject(IRuntimeObject* object, int32_t column);
  void GoBack();
  void GoForward();
  const TableLayoutHistory& History() const noexcept { return m_history; }

  // Row operations on the selected rows (else the current row): delete
  // them in one undo step, or hide them from the list.
  void DeleteSelectedRows();
  void HideSelectedRows();
  // Merges the selected rows' objects into the current row's (kinds whose
  // records merge: places, sources, contacts), one undo step; false when
  // nothing was merged.
  bool ConsolidateSelectedRows();
  // Whether the selected rows can be consolidated.
  bool CanConsolidate() const;
  // The properties of the current row's object (the first selected one);
  // the grid has the focus again afterwards.
  void ShowSelectedProperties();
  // Deletes the custom tag of the column from the document (one undo step)
  // and builds the columns again; false when the column is no custom tag or
  // the user declined.
  bool DeleteCustomTag(int32_t propertyId);
  // Selects the rows' drawn objects in the diagram.
  void ShowSelectedInDiagram();

  // The kind's submenu of the rows' menu: the drawn objects' (show in
  // diagram, properties, sources and contacts of the rows), the labels'
  // (label properties, fit to picture or text, outline text checked when
  // every row has it), the sources' (a new source) and the pictures'.
  void AppendKindSubmenu(wxMenu& menu);
  // Runs one of the rows' commands above on the selected rows; each change
  // is one undo step. False for another command or when nothing was done.
  bool RunRowCommand(int command);
  static bool IsRowCommand(int command);

  // The picture preview: shown (the application flag clear) it follows the
  // current row's picture (a picture row's own, else the row object's
  // primary or first picture); the toolbar's button toggles it.
  bool IsPicturePreviewOn() const;
  void SetPicturePreviewOn(bool on);
  // The picture the preview shows for the current row, null for none.
  class CPictureBase* CurrentRowPicture() const;

  CGridWindow& GridWindow() const noexcept { return *m_grid; }
  CGrid& Grid() const;
  wxToolBar* Toolbar() const noexcept { return m_toolbar; }
  wxCheckBox* AutoSelectBox() const noexcept { return m_autoSelect; }
  // The objects of the rows, in row order.
  std::vector<IRuntimeObject*> RowObjects() const;
  // The caption as the window shows it ("<name>: <rows> <kind>").
  std::u16string CaptionText() const;
  // Whether the program's accelerators apply now (not while a cell is being
  // edited, whose keys are the editor's).
  bool AcceleratorsActive() const;
  // The read-only refusal of the diagram view (its message) for every
  // command of the window that changes the document; true when refused.
  bool IsReadOnlyRefused();
  // Whether a grid operation (paste, erase, replace) is running.
  bool IsOperationRunning() const noexcept { return m_operation != 0; }

  // Drops everything that points into the document (it is closing).
  void Detach();

  // The column sets of every kind as the settings keep them: written with
  // the other settings (the settings' column writer).
  static void WriteColumnSets();
  // Forgets the column sets kept for the run: the next window reads them
  // from the settings again.
  static void ReloadColumnSets();

  // --- CGridCallback
  intptr_t OnNotify(GridNotify& notify) override;
  void GetCellData(int32_t code, GridCellContext& cell) override;

 private:
  CTableLayoutDlg(CZarqDocument& document, wxWindow* parent);
  void BuildToolbar();
  void BuildColumns();
  void SaveColumnSet();
  void UpdateToolbar();
  void UpdateCaption();
  void OnToolbar(wxCommandEvent& event);
  void OnActivate(wxActivateEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnCurrentRowChanged();
  void FollowPicturePreview();
  void OnPicturePreviewClosed(wxCommandEvent& event);
  // The selected rows' objects for the rows' commands (drawn ones only
  // when `drawn`).
  void RowCommandObjects(bool drawn, PtrArray& out) const;
  void RunFind(int command);
  intptr_t BeginCellEdit(const GridNotify& notify);
  intptr_t EndCellEdit(const GridNotify& notify, bool commit);
  void BeginOperation(intptr_t command);
  void EndOperation();
  CZarqView* View() const;
  std::vector<IRuntimeObject*> SelectedObjects() const;
  IRuntimeObject* LivingRow(uintptr_t data) const;

  CZarqDocument& m_document;
  CGlobal& m_global;
  wxToolBar* m_toolbar = nullptr;
  CGridWindow* m_grid = nullptr;
  wxCheckBox* m_autoSelect = nullptr;
  int32_t m_kind = 200;
  bool m_findMode = false;
  std::vector<IRuntimeObject*> m_rows;
  // Rows the user hid from this listing of the kind.
  std::vector<IRuntimeObject*> m_hidden;
  TableLayoutHistory m_history;
  // The grid operation running.
  intptr_t m_operation = 0;
  // The object of the row whose cell is being edited, by identity.
  TableLayoutHistory::Entry m_editRow;
  bool m_filling = false;
  // Shown when the documents' windows went out of sight.
  bool m_shownBeforeHiding = false;
  friend void HideDocumentToolWindows(bool hide);
  // The kind's property count when its columns were built.
  int32_t m_builtIdCount = 0;
  // The column whose header menu is open (its property id).
  int32_t m_headerColumnId = 0;
  // The document's change counter when the rows were made.
  uint32_t m_fillStamp = 0xFFFFFFFF;
  // The document's objects as of m_livingStamp, for rows read after a change.
  mutable std::unordered_set<const void*> m_living;
  mutable uint32_t m_livingStamp = 0xFFFFFFFF;
  // The document is closing: nothing of it is touched any more.
  bool m_detached = false;
  // The preview was opened for this window's rows.
  bool m_previewMine = false;
};

// The view's commands that open the table (510, 511-530 by kind, 691 its
// find results) are this file's rows (TableLayoutCommandRows).
// The Table Layout menu of the main window.
class wxMenu;
void AppendTableLayoutMenuItems(wxMenu& menu);
// The document's own windows (the table, the Problem Spotter) go with it.
void CloseDocumentToolWindows(CZarqDocument& document);
// The documents' tool windows (tables, Problem Spotters) go out of sight
// while the documents' windows are (the main window minimised) and come
// back as they were; a double click on the problem pane opens the Problem
// Spotter. Installed once on the main window at start-up.
void BindDocumentToolWindows(wxFrame& mainFrame);
void HideDocumentToolWindows(bool hide);
