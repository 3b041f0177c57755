#pragma once
// The windows of an open document: the wx document that owns the model's
// document (CZarqDoc) and answers for it to the data object (IDocumentHost),
// its view, and the child frame (a tab of the main window) that shows it.
//
// The diagram view itself is app/ZarqView.h.

#include <wx/docmdi.h>
#include <wx/docview.h>
#include <wx/splitter.h>

#include <functional>
#include <memory>
#include <utility>
#include <string>

#include "document/Global.h"
#include "document/files/ZarqDoc.h"
#include "app/CommandRegistry.h"
#include "app/ZarqView.h"


// Command ids of the document: the program's numbers, which the translation
// tables know the items by. wx takes window and menu ids below 0x7FFF only,
// so the framework's commands (57600 and up) run 0x8000 lower in the
// windows; ProgramCommandId gives the number back.
constexpr int WxCommandId(int programId) { return programId >= 0x8000 ? programId - 0x8000 : programId; }
constexpr int ProgramCommandId(int wxId) { return wxId >= 0x6000 && wxId < 0x7FFF ? wxId + 0x8000 : wxId; }
enum : int {
  kCmdRefreshAll = 1002,
  kCmdFileNew = WxCommandId(57600),
  kCmdFileOpen = WxCommandId(57601),
  kCmdFileClose = WxCommandId(57602),
  kCmdWindowNew = WxCommandId(57648),
  kCmdWindowSplit = WxCommandId(57653),
  kCmdFileSave = WxCommandId(57603),
  kCmdFileSaveAs = WxCommandId(57604),
  kCmdFileMruFirst = WxCommandId(57616),
  kCmdFileMruLast = WxCommandId(57631),
  kCmdAppExit = WxCommandId(57665),
  // Undo and Redo by the program's numbers: the framework's own ids fall
  // among the display formats' (5000 + a property number).
  kCmdEditUndo = WxCommandId(57643),
  kCmdEditRedo = WxCommandId(57644),
  kCmdViewEmotionalRelationships = 1190,
  kCmdTagEditor = 1119,
  kCmdTagDefinitions = 4021,
};

enum class PagePictureFormat : int;

class CZarqDocument : public wxDocument, public IDocumentHost {
 public:
  CZarqDocument();
  ~CZarqDocument() override;

  CZarqDoc& Model() { return *m_model; }
  CGlobal& Global() { return m_model->Global(); }

  // The window title: the file title, " *" when modified.
  std::string TitleText() const;
  // The title of one of the document's frames: with more than one, each
  // is numbered (":1", ":2"...) in the order the frames were opened.
  std::string FrameTitleText(const wxView* view) const;
  // Every frame of the document shows its title again.
  void RefreshTitles();

  // --- wxDocument
  bool OnNewDocument() override;
  bool OnOpenDocument(const wxString& path) override;
  bool OnSaveDocument(const wxString& path) override;
  bool OnCloseDocument() override;
  bool Save() override;
  bool SaveAs() override;
  bool OnSaveModified() override;
  bool IsModified() const override;
  void Modify(bool modified) override;
  bool DeleteContents() override { return true; }

  // --- IDocumentHost
  void SetDocumentModified(bool modified) override;
  void UpdateAllViews(int32_t hint, const RECT* rect) override;
  // The framework's own form stays callable beside the model's.
  using wxDocument::UpdateAllViews;
  bool BeginLayoutContext(CDrawContext& dc) override;

  // Asks for the name to save under (a file dialog in the document's folder,
  // the file title as the default name); empty when cancelled.
  std::string AskSaveName();
  // The close question of a document without changes whose pictures were
  // read meanwhile with facts it has not stored: false keeps it open.
  bool AskSaveUpdatedPictureFacts();

  // A document the user asked for with File > New gets a first content at
  // its first drawing (a man, his parents and a label to write in); the
  // empty document of the program's start shows its help text instead.
  void MarkAsNew() { m_markedAsNew = true; }
  // True once for a document marked as new.
  bool TakeMarkedAsNew() { return std::exchange(m_markedAsNew, false); }

  // A document kept on the storage server: its ID there (which stands for
  // its path), its folder and its name. A plain Save goes back to the
  // server (app/OnlineCommands.cpp), never to a local file named after the
  // ID; Save As to a local file ends it. An empty ID ends it too.
  void SetServerStorage(std::u16string id, std::u16string folder, std::u16string name);
  bool IsServerDocument() const { return !m_serverId.empty(); }
  const std::u16string& ServerId() const { return m_serverId; }
  const std::u16string& ServerFolder() const { return m_serverFolder; }
  const std::u16string& ServerName() const { return m_serverName; }

  // Pictures of a page (app/PageExport.cpp): in memory, written to a file
  // by its extension (0 or the error), or on the clipboard as a bitmap with
  // an SVG beside it. A page that does not exist gives no picture.
  bool GetPictureOfZarqMap(int32_t page, PagePictureFormat format, std::string& bytes);
  uint32_t SavePictureOfZarqMap(int32_t page, const std::string& path);
  bool CopyPictureOfZarqMapToClipboard(int32_t page);

 private:
  void Attach();
  bool SaveTo(const std::string& path);
  std::unique_ptr<CZarqDoc> m_model;
  bool m_markedAsNew = false;
  std::u16string m_serverId;
  std::u16string m_serverFolder;
  std::u16string m_serverName;
  // While its file is read the document has no name of its own yet: the
  // file may turn out not to open.
  bool m_opening = false;

  wxDECLARE_DYNAMIC_CLASS(CZarqDocument);
};

// The frame of one window on a document. Its client splits into up to two
// rows and two columns of panes, each a view of the document: a splitter of
// the columns holds one splitter of the rows per column. The lowest pane of
// each column shows the page tabs beside its horizontal bar; the tabs
// choose the page of every pane in the column. The frame's commands go to
// the pane last focused.
class CChildFrame : public wxDocMDIChildFrame {
 public:
  static constexpr int kMaxPanes = 2;
  // The panes' minimum size in pixels.
  static constexpr int kMinPaneSize = 10;

  CChildFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent);
  ~CChildFrame() override;

  // Where the views of a column build their panes.
  wxWindow* PaneParent(int column) const;
  // The view given to the constructor, in pane (0, 0).
  void AttachFirstPane(CZarqView& view);

  int GetRowCount() const { return m_rowCount; }
  int GetColumnCount() const { return m_columnCount; }
  CZarqView* GetPaneView(int row, int column) const;
  wxSplitterWindow* ColumnSplitter() const { return m_columns; }
  wxSplitterWindow* RowSplitter(int column) const;
  // A second column or row of panes (false when there are two already).
  bool SplitColumns();
  bool SplitRows();
  // Removes a column or row with its views (false for the last one).
  bool RemoveColumn(int column);
  bool RemoveRow(int row);
  // The view the frame's commands go to from now on.
  void SetActivePane(CZarqView& view);
  // The page tabs of the view's column chose a page: the column's other
  // panes show it too.
  void PageChosenInColumn(CZarqView& view, int32_t page);

 private:
  friend class CPaneSplitter;
  CZarqView* NewPane(int row, int column, const CZarqView* like);
  void DropPaneView(CZarqView* view);
  void PlacePanes();
  // A splitter was unsplit by the user dragging its sash to an edge.
  void PaneUnsplitByUser(wxSplitterWindow* splitter, wxWindow* removed);
  // The frame's commands go to its dispatcher before anything else.
  bool TryBefore(wxEvent& event) override;

 public:
  // One pane becomes four; four (or two) become one again.
  void ToggleSplit();
  bool IsSplit() const { return m_rowCount > 1 || m_columnCount > 1; }

 private:
  std::unique_ptr<CCommandDispatcher> m_dispatcher;

  wxMenu* m_recentFiles = nullptr;
  wxSplitterWindow* m_columns = nullptr;
  wxSplitterWindow* m_rows[kMaxPanes] = {};
  CZarqView* m_panes[kMaxPanes][kMaxPanes] = {};
  int m_rowCount = 1;
  int m_columnCount = 1;
  bool m_closing = false;
};

// The counts a document's page shows (and the tests compare).
struct DocumentCounts {
  int individuals = 0;
  int families = 0;
  int pages = 0;
};
DocumentCounts CountDocument(CGlobal& global);

// Tells the user, naming the file, when it is missing, unreadable, empty or
// plainly no document (a picture, a PDF, binary data); true when it was.
bool ReportFileToOpenProblem(const std::string& file);

// Calls `visit` for every open document of the program, in the order the
// documents were opened, until it answers false; the document it stopped
// at, or null when it visited them all (or none is open).
CZarqDocument* ForEachDocument(const std::function<bool(CZarqDocument&)>& visit);
