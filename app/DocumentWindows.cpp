#include "app/DocumentWindows.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "app/AppShell.h"
#include "app/MainFrame.h"
#include "controls/ControlServices.h"
#include "controls/WindowHandle.h"
#include "document/base/DocumentServices.h"
#include "document/base/KindCodes.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "platform/WinTypes.h"

wxIMPLEMENT_DYNAMIC_CLASS(CZarqDocument, wxDocument);

wxBEGIN_EVENT_TABLE(CZarqDocument, wxDocument)
  EVT_MENU(kCmdRefreshAll, CZarqDocument::OnCommand)
  EVT_MENU(kCmdFileSave, CZarqDocument::OnCommand)
  EVT_MENU(kCmdFileSaveAs, CZarqDocument::OnCommand)
  EVT_MENU(kCmdFileClose, CZarqDocument::OnCommand)
  EVT_MENU(kCmdWindowNew, CZarqDocument::OnCommand)
  EVT_MENU(kCmdViewEmotionalRelationships, CZarqDocument::OnCommand)
  EVT_MENU(kCmdTagEditor, CZarqDocument::OnCommand)
  EVT_MENU(kCmdTagDefinitions, CZarqDocument::OnCommand)
  EVT_UPDATE_UI(kCmdViewEmotionalRelationships, CZarqDocument::OnUpdateCommand)
wxEND_EVENT_TABLE()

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
  std::string title = m_model->GetPath().empty() ? std::string(GetTitle().utf8_str()) : m_model->GetFileTitle();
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
  MessageLogPrintf(1, "Opening file '#U'...\n", file.c_str());
  SetStatusTextA("Opening file...");
  wxBusyCursor wait;
  if (!m_model->OpenDocument(file.c_str())) {
    SetStatusTextA(nullptr);
    ReportFileFailure(MSG_FILE_ERROR_READ, file);
    return false;
  }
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
  return true;
}

bool CZarqDocument::SaveTo(const std::string& path) {
  SetStatusTextA("Saving file...");
  wxBusyCursor wait;
  const bool saved = m_model->SaveDocument(path.c_str());
  SetStatusTextA(nullptr);
  if (!saved) {
    if (!m_model->NeedsNewName()) ReportFileFailure(MSG_FILE_ERROR_WRITE, path);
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

bool CZarqDocument::Save() {
  // Scripts first: one that took the document's text has handled the save.
  SetStatusTextA("Saving file...");
  bool saved;
  {
    wxBusyCursor wait;
    saved = m_model->FileSave();
  }
  SetStatusTextA(nullptr);
  if (saved) {
    CountUsage(kUsageSaved);
    wxDocument::Modify(false);
    RefreshTitles();
    return true;
  }
  if (m_model->NeedsNewName()) return SaveAs();
  ReportFileFailure(MSG_FILE_ERROR_WRITE, m_model->GetPath());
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
  SetFilename(FromUtf8(path), true);
  SetTitle(FromUtf8(m_model->GetFileTitle()));
  SetDocumentSaved(true);
  wxDocument::Modify(false);
  if (wxDocManager* manager = GetDocumentManager()) manager->AddFileToHistory(FromUtf8(path));
  RefreshTitles();
  return true;
}

bool CZarqDocument::OnSaveModified() {
  if (!IsModified()) return true;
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

bool CZarqDocument::OnCloseDocument() {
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
  int number = 0, frames = 0;
  for (wxView* other : GetViewsVector()) {
    if (!other->GetFrame()) continue;
    ++frames;
    if (other == view) number = frames;
  }
  if (frames > 1 && number > 0) title += ":" + std::to_string(number);
  if (IsModified()) title += " *";
  return title;
}

void CZarqDocument::RefreshTitles() {
  for (wxView* view : GetViewsVector())
    if (wxWindow* frame = view->GetFrame()) frame->SetLabel(FromUtf8(FrameTitleText(view)));
  if (CMainFrame* main = CMainFrame::Get()) main->UpdateFrameTitle();
}

void CZarqDocument::OnCommand(wxCommandEvent& event) {
  switch (event.GetId()) {
    case kCmdFileSave:
      Save();
      break;
    case kCmdFileSaveAs:
      SaveAs();
      break;
    case kCmdFileClose:
      if (wxDocManager* manager = GetDocumentManager()) manager->CloseDocument(this);
      break;
    case kCmdWindowNew:
      // Another frame on the same document, with a view of its own.
      if (wxDocTemplate* docTemplate = GetDocumentTemplate()) docTemplate->CreateView(this);
      RefreshTitles();
      break;
    case kCmdRefreshAll:
      Global().UpdateReferences();
      wxDocument::UpdateAllViews(nullptr, nullptr);
      break;
    case kCmdViewEmotionalRelationships:
      Global().ToggleEmotionalRelationships();
      wxDocument::UpdateAllViews(nullptr, nullptr);
      break;
    case kCmdTagEditor:
    case kCmdTagDefinitions:
      AppMessageBox(MB_ICONINFORMATION,
                    u"The Tag Editor and the tag definitions report are not part of this version yet.");
      break;
    default:
      event.Skip();
  }
}

void CZarqDocument::OnUpdateCommand(wxUpdateUIEvent& event) {
  if (event.GetId() == kCmdViewEmotionalRelationships)
    event.Check((Global().GetOptions() & kOptionHideEmotional) == 0);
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
}

CChildFrame::~CChildFrame() {
  // The recent-file list must not fill a menu that is gone.
  if (wxDocManager* manager = wxDocManager::GetDocumentManager())
    if (wxFileHistory* history = manager->GetFileHistory(); history && m_recentFiles) history->RemoveMenu(m_recentFiles);
}

