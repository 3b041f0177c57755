#include "app/DocumentWindows.h"
#include "app/OnlineCommands.h"
#include "app/TagCommands.h"
#include "app/TableLayoutWindow.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <vector>

#include "app/AppShell.h"
#include "app/MainFrame.h"
#include "app/MouseTools.h"
#include "app/OpenFileCheck.h"
#include "app/StartUpTiming.h"
#include "app/ZarqView.h"
#include "controls/ControlServices.h"
#include "controls/ExportProgress.h"
#include "controls/WindowHandle.h"
#include "controls/WindowUtils.h"
#include "document/Global.h"
#include "document/base/DocumentServices.h"
#include "document/base/KindCodes.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "objects/pictures/PictureCache.h"
#include "objects/pictures/PictureRecord.h"
#include "platform/Errors.h"
#include "platform/WinTypes.h"

wxIMPLEMENT_DYNAMIC_CLASS(CZarqDocument, wxDocument);


namespace {

std::string ToUtf8(const wxString& text) { return std::string(text.utf8_str()); }
wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

// "Unable to read file '{0}'." or "Unable to write file '{0}'.", with the
// Message Log shown when it holds what went wrong.
void ReportFileFailure(uint32_t message, const std::string& path) {
  const FormatArg args[] = {FormatArg::Utf8(path.c_str())};
  const std::u16string text = FormatMessageText(message, MSGF_KIND_UTF8 | 1, FormatArgs(args, 1));
  ShowMessageLog();
  AppMessageBox(MB_ICONWARNING, text);
}

}  // namespace

bool ReportFileToOpenProblem(const std::string& file) {
  // A missing, empty or binary file is named for what it is; the loaders
  // would only guess at a text of an unknown format.
  const OpenFileCheck check = CheckFileToOpen(file);
  if (check.problem == OpenFileProblem::kNone) return false;
  const std::u16string text = OpenFileProblemText(check, file);
  MessageLogAppendKind(5, (text + u"\r\n").c_str());
  AppMessageBox(MB_ICONWARNING, text);
  return true;
}

namespace {

// Damaged lines of an imported file: each is named in the Message Log; the
// user is told once, with the log shown beside the tree.
void ReportSkippedLines(int32_t lines, const std::string& path) {
  if (lines <= 0) return;
  const char* text = GetDictionaryText("Messages", "msgImportLinesSkipped1");
  if (!text) return;
  const std::string count = std::to_string(lines);
  const FormatArg args[] = {FormatArg::Utf8(count.c_str()), FormatArg::Utf8(path.c_str())};
  std::u16string message;
  FormatTemplate(message, Utf8ToU16(text), MSGF_KIND_UTF8 | 2, FormatArgs(args, 2));
  ShowMessageLog();
  AppMessageBox(MB_ICONWARNING, message);
}

// A protected document the user did not give the password for: said
// plainly, not as a file that cannot be read.
void ReportPasswordNotGiven(const std::string& path) {
  const char* text = GetDictionaryText("Messages", "logDocumentPasswordNotGiven0");
  if (!text) return;
  const FormatArg args[] = {FormatArg::Utf8(path.c_str())};
  std::u16string message;
  FormatTemplate(message, Utf8ToU16(text), MSGF_KIND_UTF8 | 1, FormatArgs(args, 1));
  AppMessageBox(MB_ICONINFORMATION, message);
}

// The views' zoom and place go to their pages, so that the file opens
// where the user left it.
void KeepViewStates(wxDocument& document) {
  for (wxView* view : document.GetViewsVector())
    if (auto* zarq = dynamic_cast<CZarqView*>(view)) zarq->SaveViewStateToZarqMap();
}

}  // namespace

// ---------------------------------------------------------------------------
// The document

CZarqDocument::CZarqDocument() : m_model(std::make_unique<CZarqDoc>(GetMessageLogEdit())) { Attach(); }

CZarqDocument::~CZarqDocument() {
  // Objects no longer look up their ids in a document that is going away.
  IObjectLookup* active = SetActiveDocumentLookup(nullptr);
  if (active != &m_model->Global()) SetActiveDocumentLookup(active);
  // The data object must not call a host that is going away.
  m_model->Global().AttachDocument(nullptr, "");
}

void CZarqDocument::Attach() {
  m_model->Global().AttachDocument(this, m_model->GetBaseFolder().c_str());
}

std::string CZarqDocument::TitleText() const {
  if (m_opening) return {};
  std::string title = m_model->GetPath().empty() ? std::string(GetTitle().utf8_str()) : m_model->GetFileTitle();
  if (!m_serverName.empty()) {
    title = U16ToUtf8(m_serverName);
    const size_t point = title.find_last_of('.');
    if (point != std::string::npos && point > 0) title.resize(point);
  }
  // A new document has a name before it is saved, never none.
  if (title.empty()) title = std::string(GetUserReadableName().utf8_str());
  if (IsModified()) title += " *";
  return title;
}

bool CZarqDocument::OnNewDocument() {
  if (!wxDocument::OnNewDocument()) return false;
  m_model->SetGlobal(nullptr);
  Attach();
  CountUsage(kUsageNew);
  return true;
}

bool CZarqDocument::OnOpenDocument(const wxString& path) {
  const std::string file = ToUtf8(path);
  // The document writes the "Opening file" line itself, for every caller.
  if (ReportFileToOpenProblem(file)) return false;
  m_opening = true;
  struct Opened {
    bool& opening;
    ~Opened() { opening = false; }
  } opened{m_opening};
  // The document's window and tab were made a moment ago; the status text
  // below is painted at once, and the tab with it.
  if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr) LayOutNow(*top);
  SetStatusTextA("Opening file...");
  wxBusyCursor wait;
  // A long layout of an imported tree shows its progress; Cancel leaves
  // the tree on its grid.
  const char* arranging = GetDictionaryText("Messages", "logAutoArranging");
  CExportProgress window(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, "AutoArrange",
                         wxString::FromUTF8(arranging ? arranging : "AutoArranging..."));
  const bool read = m_model->OpenDocument(file.c_str(), [&window](double part) {
    return window.Update(static_cast<int64_t>(part * 1000), 1000);
  });
  MarkStartUp("document read (import and layout)");
  if (!read) {
    SetStatusTextA(nullptr);
    if (m_model->GetFlags() & CZarqDoc::kFlagOpenCancelled) ReportPasswordNotGiven(file);
    else ReportFileFailure(MSG_FILE_ERROR_READ, file);
    return false;
  }
  m_opening = false;
  Attach();
  SetFilename(path, true);
  // An imported text keeps its name until it is saved as a document.
  SetTitle(FromUtf8(m_model->GetFileTitle()));
  m_model->SetModified(false);
  wxDocument::Modify(false);
  SetDocumentSaved(m_model->GetSourceFormat() == CZarqDoc::kSourceNative ||
                   m_model->GetSourceFormat() == CZarqDoc::kSourceVersion1);
  CountUsage(kUsageOpened);
  SetStatusTextA(nullptr);
  wxDocument::UpdateAllViews(nullptr, nullptr);
  RefreshTitles();
  ReportSkippedLines(m_model->GetSkippedLines(), file);
  MarkStartUp("document's views updated");
  return true;
}

bool CZarqDocument::SaveTo(const std::string& path) {
  KeepViewStates(*this);
  SetStatusTextA("Saving file...");
  wxBusyCursor wait;
  const bool saved = m_model->SaveDocument(path.c_str());
  SetStatusTextA(nullptr);
  if (!saved) {
    // A save the user cancelled failed nowhere.
    if (!m_model->NeedsNewName() && m_model->GetLastSaveError() != err::Cancelled)
      ReportFileFailure(MSG_FILE_ERROR_WRITE, path);
    return false;
  }
  Attach();
  CountUsage(kUsageSaved);
  return true;
}

bool CZarqDocument::OnSaveDocument(const wxString& path) {
  const std::string file = ToUtf8(path);
  if (!SaveTo(file)) return false;
  wxDocument::Modify(false);
  SetFilename(path, true);
  SetDocumentSaved(true);
  RefreshTitles();
  return true;
}

void CZarqDocument::SetServerStorage(std::u16string id, std::u16string folder, std::u16string name) {
  m_serverId = std::move(id);
  m_serverFolder = m_serverId.empty() ? std::u16string() : std::move(folder);
  m_serverName = m_serverId.empty() ? std::u16string() : std::move(name);
}

bool CZarqDocument::Save() {
  if (IsServerDocument()) return SaveDocumentToServer(*this);
  // Scripts first: one that took the document's text has handled the save.
  KeepViewStates(*this);
  SetStatusTextA("Saving file...");
  bool saved;
  {
    wxBusyCursor wait;
    saved = m_model->FileSave();
  }
  SetStatusTextA(nullptr);
  if (saved) {
    m_model->Global().PictureCache().MarkReadStampSaved();
    CountUsage(kUsageSaved);
    wxDocument::Modify(false);
    RefreshTitles();
    return true;
  }
  if (m_model->NeedsNewName()) return SaveAs();
  // A save the user cancelled failed nowhere.
  if (m_model->GetLastSaveError() != err::Cancelled) ReportFileFailure(MSG_FILE_ERROR_WRITE, m_model->GetPath());
  return false;
}

std::string CZarqDocument::AskSaveName() {
  std::string folder = m_model->GetBaseFolder();
  std::string title = m_model->GetFileTitle();
  if (title.empty()) title = "Document";
  // A name holds no character a file name may not hold.
  for (char& c : title)
    if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
      c = '_';
  wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  wxFileDialog dialog(parent, _("Save As"), FromUtf8(folder), FromUtf8(title + ".zql"),
                      "Zarquel Files (*.zql)|*.zql", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return {};
  // GTK gives the full path only of a chooser it showed; the folder and the
  // name are there either way.
  wxString chosen = dialog.GetPath();
  if (chosen.empty() && !dialog.GetFilename().empty())
    chosen = wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
  if (chosen.empty()) return {};
  std::string path = ToUtf8(chosen);
  if (wxFileName(chosen).GetExt().empty()) path += ".zql";
  return path;
}

bool CZarqDocument::SaveAs() {
  const std::string path = AskSaveName();
  if (path.empty()) return false;
  if (!SaveTo(path)) return false;
  // From now on it is a document of the program's own type.
  if (wxDocManager* manager = GetDocumentManager())
    if (!manager->GetTemplatesVector().empty()) SetDocumentTemplate(manager->GetTemplatesVector()[0]);
  SetServerStorage({}, {}, {});
  SetFilename(FromUtf8(path), true);
  SetTitle(FromUtf8(m_model->GetFileTitle()));
  SetDocumentSaved(true);
  m_model->Global().PictureCache().MarkReadStampSaved();
  wxDocument::Modify(false);
  if (wxDocManager* manager = GetDocumentManager()) manager->AddFileToHistory(FromUtf8(path));
  RefreshTitles();
  return true;
}

bool CZarqDocument::OnSaveModified() {
  if (!IsModified()) return AskSaveUpdatedPictureFacts();
  const std::string name = TitleText().substr(0, TitleText().size() - 2);
  const std::u16string text = u"Do you want to save the changes to " + Utf8ToU16(name) + u"?";
  switch (AppMessageBox(MB_YESNOCANCEL | MB_ICONQUESTION, text)) {
    case IDYES:
      return Save();
    case IDNO:
      m_model->SetModified(false);
      wxDocument::Modify(false);
      return true;
    default:
      return false;
  }
}

bool CZarqDocument::AskSaveUpdatedPictureFacts() {
  // Only reads since the last save can have brought facts the file lacks.
  CGlobal& global = m_model->Global();
  if (!global.PictureCache().HasReadsSinceSave()) return true;
  PtrArray pictures;
  global.CollectObjectsOfType(kTypePicture, pictures);
  if (!HasUpdatedPictureFacts(pictures)) {
    global.PictureCache().MarkReadStampSaved();
    return true;
  }
  const std::string title = TitleText();
  const std::u16string name = Utf8ToU16(title.size() > 2 && title.ends_with(" *") ? title.substr(0, title.size() - 2) : title);
  const char* pattern = GetDictionaryText("Messages", "msgPictureProperties0");
  std::u16string text = Utf8ToU16(pattern ? pattern : "The document {0} contains updated picture properties.\n"
                                                      "Do you want to save document {0}?");
  for (size_t at = text.find(u"{0}"); at != std::u16string::npos; at = text.find(u"{0}", at + name.size()))
    text.replace(at, 3, name);
  switch (AppMessageBox(MB_YESNOCANCEL | MB_ICONQUESTION, text)) {
    case IDYES:
      CommitPictureFacts(pictures);
      return Save();
    case IDNO:
      return true;
    default:
      return false;
  }
}

bool CZarqDocument::OnCloseDocument() {
  // The table and the Problem Spotter hold the document: they go first.
  CloseDocumentToolWindows(*this);
  // A gesture under way ends before the objects it holds go.
  ForgetDocumentInTools(m_model->Global());
  m_model->CloseDocument();
  Attach();
  return wxDocument::OnCloseDocument();
}

bool CZarqDocument::IsModified() const { return m_model->IsModified() || wxDocument::IsModified(); }

void CZarqDocument::Modify(bool modified) {
  m_model->SetModified(modified);
  wxDocument::Modify(modified);
  RefreshTitles();
}

void CZarqDocument::SetDocumentModified(bool modified) {
  if (modified == wxDocument::IsModified()) return;
  wxDocument::Modify(modified);
  RefreshTitles();
}

void CZarqDocument::UpdateAllViews(int32_t hint, const RECT* rect) {
  // The model's hints keep their numbers on the way to the views.
  for (wxView* view : GetViewsVector()) {
    if (auto* diagram = dynamic_cast<CZarqView*>(view)) diagram->OnModelHint(hint, rect, nullptr);
    else view->OnUpdate(nullptr, nullptr);
  }
}

bool CZarqDocument::BeginLayoutContext(CDrawContext& dc) {
  // The views of a document share its display settings closely enough for
  // measuring; the first diagram view answers.
  for (wxView* view : GetViewsVector()) {
    if (auto* diagram = dynamic_cast<CZarqView*>(view)) {
      diagram->InitLayoutContext(dc);
      return true;
    }
  }
  return false;
}

std::string CZarqDocument::FrameTitleText(const wxView* view) const {
  std::string title = m_model->GetPath().empty() ? std::string(GetTitle().utf8_str()) : m_model->GetFileTitle();
  // Frames are counted, not views: the panes of a split frame share one
  // number.
  int number = 0;
  std::vector<wxWindow*> frames;
  for (wxView* other : GetViewsVector()) {
    wxWindow* frame = other->GetFrame();
    if (!frame) continue;
    if (std::find(frames.begin(), frames.end(), frame) == frames.end()) frames.push_back(frame);
    if (other == view) number = static_cast<int>(std::find(frames.begin(), frames.end(), frame) - frames.begin()) + 1;
  }
  const size_t frameCount = frames.size();
  if (frameCount > 1 && number > 0) title += ":" + std::to_string(number);
  if (IsModified()) title += " *";
  return title;
}

void CZarqDocument::RefreshTitles() {
  for (wxView* view : GetViewsVector())
    if (wxWindow* frame = view->GetFrame()) frame->SetLabel(FromUtf8(FrameTitleText(view)));
  if (CMainFrame* main = CMainFrame::Get()) main->UpdateFrameTitle();
}

// ---------------------------------------------------------------------------
// The document's commands

namespace {

CZarqDocument& Doc(CommandTarget& target) { return *target.document; }

bool RunSave(CommandTarget& target, int id) {
  if (id == kCmdFileSaveAs) Doc(target).SaveAs();
  else Doc(target).Save();
  return true;
}

bool RunClose(CommandTarget& target, int) {
  if (wxDocManager* manager = Doc(target).GetDocumentManager()) manager->CloseDocument(target.document);
  return true;
}

bool RunNewWindow(CommandTarget& target, int) {
  // Another frame on the same document, with a view of its own.
  if (wxDocTemplate* docTemplate = Doc(target).GetDocumentTemplate()) docTemplate->CreateView(target.document);
  Doc(target).RefreshTitles();
  return true;
}

bool RunRefreshAll(CommandTarget& target, int) {
  Doc(target).Global().UpdateReferences();
  static_cast<wxDocument&>(Doc(target)).UpdateAllViews(nullptr, nullptr);
  return true;
}

bool RunEmotionalShown(CommandTarget& target, int) {
  Doc(target).Global().ToggleEmotionalRelationships();
  static_cast<wxDocument&>(Doc(target)).UpdateAllViews(nullptr, nullptr);
  return true;
}

void QueryEmotionalShown(CommandTarget& target, wxUpdateUIEvent& event) {
  event.Check((Doc(target).Global().GetOptions() & kOptionHideEmotional) == 0);
}

bool RunTags(CommandTarget& target, int id) {
  RunTagCommand(Doc(target), id);
  return true;
}

CChildFrame* SplitFrame(CommandTarget& target) { return dynamic_cast<CChildFrame*>(target.frame); }

bool RunSplit(CommandTarget& target, int) {
  CChildFrame* frame = SplitFrame(target);
  if (!frame && target.view) frame = dynamic_cast<CChildFrame*>(target.view->GetFrame());
  if (frame) frame->ToggleSplit();
  return frame != nullptr;
}

void QuerySplit(CommandTarget& target, wxUpdateUIEvent& event) {
  CChildFrame* frame = SplitFrame(target);
  if (!frame && target.view) frame = dynamic_cast<CChildFrame*>(target.view->GetFrame());
  event.Enable(frame != nullptr);
  event.Check(frame && frame->IsSplit());
}

}  // namespace

std::vector<CommandInfo> DocumentCommandRows() {
  constexpr auto kDoc = CommandScope::kDocument;
  constexpr auto kNone = UndoPolicy::kNone;
  constexpr auto kAllowed = ReadOnlyPolicy::kAllowed;
  return {
      {kCmdFileSave, "FileSave", kDoc, RunSave, nullptr, kNone, kAllowed, "Ctrl+S"},
      {kCmdFileSaveAs, "FileSaveAs", kDoc, RunSave, nullptr, kNone, kAllowed, "Ctrl+Shift+S"},
      {kCmdFileClose, "FileClose", kDoc, RunClose, nullptr, kNone, kAllowed, "Ctrl+W"},
      {kCmdWindowNew, "WindowNew", kDoc, RunNewWindow, nullptr},
      {kCmdWindowSplit, "WindowSplit", CommandScope::kView, RunSplit, QuerySplit},
      {kCmdRefreshAll, "RefreshAll", kDoc, RunRefreshAll, nullptr},
      {kCmdViewEmotionalRelationships, "ViewEmotionalRelationships", kDoc, RunEmotionalShown, QueryEmotionalShown},
      // The tag windows keep their own undo steps and refuse a protected
      // document themselves (they can still be looked at).
      {kCmdTagEditor, "TagEditor", kDoc, RunTags, nullptr, UndoPolicy::kOwn},
      {kCmdTagDefinitions, "TagDefinitions", kDoc, RunTags, nullptr, UndoPolicy::kOwn},
  };
}

// ---------------------------------------------------------------------------
// Counting

DocumentCounts CountDocument(CGlobal& global) {
  DocumentCounts counts;
  PtrArray list;
  global.GetObjectsOfType(list, kTypeIndividual);
  counts.individuals = list.GetCount();
  list.RemoveAll();
  global.GetObjectsOfType(list, kTypeFamily);
  counts.families = list.GetCount();
  counts.pages = global.Pages().GetCount();
  return counts;
}

// ---------------------------------------------------------------------------
// The view and its frame

// A splitter of the panes: tells its frame when the user dragged a sash
// to the edge, which removes that column or row.
class CPaneSplitter final : public wxSplitterWindow {
 public:
  CPaneSplitter(wxWindow* parent, CChildFrame& frame)
      : wxSplitterWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                         wxSP_LIVE_UPDATE | wxSP_NOBORDER | wxSP_PERMIT_UNSPLIT),
        m_frame(frame) {
    SetMinimumPaneSize(CChildFrame::kMinPaneSize);
    SetSashGravity(0.5);
  }

 protected:
  void OnUnsplit(wxWindow* removed) override {
    wxSplitterWindow::OnUnsplit(removed);
    // Not while the splitter is still handling the drag.
    wxWeakRef<wxWindow> gone(removed);
    wxWeakRef<wxSplitterWindow> self(this);
    CChildFrame* frame = &m_frame;
    CallAfter([frame, self, gone] {
      if (self && gone) frame->PaneUnsplitByUser(self.get(), gone.get());
    });
  }

 private:
  CChildFrame& m_frame;
};

CChildFrame::CChildFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent)
    : wxDocMDIChildFrame(doc, view, parent, wxID_ANY, doc->GetUserReadableName()) {
  if (CMainFrame* main = CMainFrame::Get()) SetMenuBar(main->CreateDocumentMenuBar(&m_recentFiles));
  // The status-bar prompt of the document's menus, as the main window's.
  Bind(wxEVT_MENU_HIGHLIGHT, [this](wxMenuEvent& event) {
    const int id = event.GetMenuId();
    wxMenuItem* item = id >= 0 && GetMenuBar() ? GetMenuBar()->FindItem(id) : nullptr;
    if (!item) {
      ClearStatusText();
      return;
    }
    ShowCommandPrompt(static_cast<uint32_t>(ProgramCommandId(id)), 0, FromWxString(item->GetItemLabel()));
  });
  Bind(wxEVT_ACTIVATE, [](wxActivateEvent& event) {
    if (CMainFrame* main = CMainFrame::Get()) main->CallAfter([main] { main->UpdateFrameTitle(); });
    event.Skip();
  });
  // The panes: a splitter of the columns, one of the rows in each column.
  m_columns = new CPaneSplitter(this, *this);
  m_rows[0] = new CPaneSplitter(m_columns, *this);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_columns, 1, wxEXPAND);
  SetSizer(sizer);
  m_dispatcher = std::make_unique<CCommandDispatcher>(
      *this, [](wxFrame& frame) { return dynamic_cast<CZarqView*>(static_cast<CChildFrame&>(frame).GetView()); });
  // The frame's own view goes last (with the frame): the other panes' views
  // go first, while their windows still stand.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    m_closing = true;
    while (m_columnCount > 1) RemoveColumn(m_columnCount - 1);
    while (m_rowCount > 1) RemoveRow(m_rowCount - 1);
    m_closing = false;
    event.Skip();
  });
}

CChildFrame::~CChildFrame() {
  m_dispatcher.reset();
  // The recent-file list must not fill a menu that is gone.
  if (wxDocManager* manager = wxDocManager::GetDocumentManager())
    if (wxFileHistory* history = manager->GetFileHistory(); history && m_recentFiles) history->RemoveMenu(m_recentFiles);
}

wxWindow* CChildFrame::PaneParent(int column) const {
  return column >= 0 && column < kMaxPanes ? m_rows[column] : nullptr;
}

void CChildFrame::AttachFirstPane(CZarqView& view) {
  m_panes[0][0] = &view;
  m_rows[0]->Initialize(view.PaneWindow());
  m_columns->Initialize(m_rows[0]);
  PlacePanes();
}

CZarqView* CChildFrame::GetPaneView(int row, int column) const {
  if (row < 0 || column < 0 || row >= m_rowCount || column >= m_columnCount) return nullptr;
  return m_panes[row][column];
}

wxSplitterWindow* CChildFrame::RowSplitter(int column) const {
  return column >= 0 && column < m_columnCount ? m_rows[column] : nullptr;
}

CZarqView* CChildFrame::NewPane(int row, int column, const CZarqView* like) {
  auto* view = new CZarqView;
  view->SetDocument(GetDocument());
  view->CreatePane(*this, m_rows[column], like);
  m_panes[row][column] = view;
  return view;
}

bool CChildFrame::SplitColumns() {
  if (m_columnCount >= kMaxPanes || !m_panes[0][0]) return false;
  m_rows[1] = new CPaneSplitter(m_columns, *this);
  for (int r = 0; r < m_rowCount; ++r) NewPane(r, 1, m_panes[r][0]);
  if (m_rowCount > 1)
    m_rows[1]->SplitHorizontally(m_panes[0][1]->PaneWindow(), m_panes[1][1]->PaneWindow(), m_rows[0]->GetSashPosition());
  else
    m_rows[1]->Initialize(m_panes[0][1]->PaneWindow());
  m_columnCount = 2;
  m_columns->SplitVertically(m_rows[0], m_rows[1]);
  PlacePanes();
  return true;
}

bool CChildFrame::SplitRows() {
  if (m_rowCount >= kMaxPanes || !m_panes[0][0]) return false;
  for (int c = 0; c < m_columnCount; ++c) {
    NewPane(1, c, m_panes[0][c]);
    m_rows[c]->SplitHorizontally(m_panes[0][c]->PaneWindow(), m_panes[1][c]->PaneWindow());
  }
  m_rowCount = 2;
  PlacePanes();
  return true;
}

void CChildFrame::DropPaneView(CZarqView* view) {
  if (!view) return;
  // The frame's own view goes with the frame only: another pane takes its
  // place first.
  if (GetView() == view) {
    for (int r = 0; r < m_rowCount; ++r)
      for (int c = 0; c < m_columnCount; ++c)
        if (m_panes[r][c] && m_panes[r][c] != view) {
          SetActivePane(*m_panes[r][c]);
          r = m_rowCount;
          break;
        }
  }
  view->DetachPane();
  delete view;
}

bool CChildFrame::RemoveColumn(int column) {
  if (m_columnCount < 2 || column < 0 || column >= m_columnCount) return false;
  wxSplitterWindow* rows = m_rows[column];
  CZarqView* going[kMaxPanes] = {m_panes[0][column], m_panes[1][column]};
  m_panes[0][column] = m_panes[1][column] = nullptr;
  // The removed panes' views go before their windows.
  for (CZarqView* view : going) DropPaneView(view);
  if (m_columns->IsSplit()) m_columns->Unsplit(rows);
  rows->Destroy();
  if (column == 0) {
    m_rows[0] = m_rows[1];
    m_panes[0][0] = m_panes[0][1];
    m_panes[1][0] = m_panes[1][1];
  }
  m_rows[1] = nullptr;
  m_panes[0][1] = m_panes[1][1] = nullptr;
  m_columnCount = 1;
  if (!m_columns->IsSplit() && m_columns->GetWindow1() != m_rows[0]) m_columns->Initialize(m_rows[0]);
  PlacePanes();
  return true;
}

bool CChildFrame::RemoveRow(int row) {
  if (m_rowCount < 2 || row < 0 || row >= m_rowCount) return false;
  for (int c = 0; c < m_columnCount; ++c) {
    CZarqView* view = m_panes[row][c];
    if (!view) continue;
    wxWindow* pane = view->PaneWindow();
    m_panes[row][c] = nullptr;
    DropPaneView(view);
    if (m_rows[c]->IsSplit()) m_rows[c]->Unsplit(pane);
    if (pane) pane->Destroy();
    if (row == 0) {
      m_panes[0][c] = m_panes[1][c];
      m_panes[1][c] = nullptr;
    }
  }
  m_rowCount = 1;
  PlacePanes();
  return true;
}

void CChildFrame::PaneUnsplitByUser(wxSplitterWindow* splitter, wxWindow* removed) {
  if (m_closing) return;
  if (splitter == m_columns) {
    for (int c = 0; c < m_columnCount; ++c)
      if (m_rows[c] == removed) {
        RemoveColumn(c);
        return;
      }
    return;
  }
  for (int c = 0; c < m_columnCount; ++c) {
    if (m_rows[c] != splitter) continue;
    for (int r = 0; r < m_rowCount; ++r)
      if (m_panes[r][c] && m_panes[r][c]->PaneWindow() == removed) {
        // The rows are shared by the columns: the row goes from all of them.
        RemoveRow(r);
        return;
      }
  }
}

void CChildFrame::SetActivePane(CZarqView& view) {
  wxView* old = GetView();
  if (old == &view) return;
  // The frame's own view is the one wx routes the commands to and closes
  // with the frame; the others only know the frame as theirs.
  if (old) {
    old->SetDocChildFrame(nullptr);
    old->SetFrame(this);
  }
  SetView(&view);
  view.SetDocChildFrame(this);
  view.SetFrame(this);
  if (wxMDIParentFrame* parent = GetMDIParent(); parent && parent->GetActiveChild() == this) view.Activate(true);
}

void CChildFrame::PageChosenInColumn(CZarqView& view, int32_t page) {
  for (int c = 0; c < m_columnCount; ++c)
    for (int r = 0; r < m_rowCount; ++r) {
      if (m_panes[r][c] != &view) continue;
      for (int other = 0; other < m_rowCount; ++other)
        if (other != r && m_panes[other][c]) m_panes[other][c]->SwitchToPage(page);
      return;
    }
}

void CChildFrame::PlacePanes() {
  for (int r = 0; r < m_rowCount; ++r)
    for (int c = 0; c < m_columnCount; ++c)
      if (m_panes[r][c]) m_panes[r][c]->SetPanePlace(r, c, r == m_rowCount - 1);
  Layout();
  if (m_columns) m_columns->Layout();
}

bool CChildFrame::TryBefore(wxEvent& event) {
  // Before the document manager, which answers the framework's Undo and
  // Redo with a command processor the program does not use.
  if (m_dispatcher && m_dispatcher->Dispatch(event)) return true;
  return wxDocMDIChildFrame::TryBefore(event);
}

void CChildFrame::ToggleSplit() {
  // One pane: four; split: one again (the first pane stays).
  if (m_rowCount == 1 && m_columnCount == 1) {
    SplitColumns();
    SplitRows();
    return;
  }
  while (m_columnCount > 1) RemoveColumn(m_columnCount - 1);
  while (m_rowCount > 1) RemoveRow(m_rowCount - 1);
}



CZarqDocument* ForEachDocument(const std::function<bool(CZarqDocument&)>& visit) {
  wxDocManager* manager = wxDocManager::GetDocumentManager();
  if (!manager) return nullptr;
  // A copy: a visit may open or close documents.
  for (wxDocument* document : manager->GetDocumentsVector())
    if (auto* zarq = dynamic_cast<CZarqDocument*>(document); zarq && !visit(*zarq)) return zarq;
  return nullptr;
}
