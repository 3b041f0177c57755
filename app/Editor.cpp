#include "app/Editor.h"
#include "app/OnlineCommands.h"
#include "online/InternetSession.h"
#include "app/online/UpdateDialogs.h"
#include "app/ProblemSpotterWindow.h"
#include "app/ZarqView.h"

#include <unistd.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/AppShell.h"
#include "app/DocumentWindows.h"
#include "app/HelpTopics.h"
#include "app/MainFrame.h"
#include "app/ShellTypes.h"
#include "app/SingleInstance.h"
#include "app/StartUp.h"
#include "app/StartUpTiming.h"
#include "app/TipOfTheDay.h"
#include "app/ZarqApp.h"
#include "controls/AlphabetsSheet.h"
#include "controls/ControlServices.h"
#include "controls/Fonts.h"
#include "controls/HoverTracker.h"
#include "controls/MemoryWatch.h"
#include "controls/WindowHandle.h"
#include "controls/WindowUtils.h"
#include "foundation/dates/DateValue.h"
#include "foundation/drawing/StockObjects.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Profile.h"
#include "foundation/settings/Settings.h"
#include "foundation/settings/SettingsStore.h"
#include "platform/Errors.h"
#include "foundation/text/Unicode.h"
#include "localisation/LanguagePacks.h"
#include "objects/pictures/ImageCache.h"
#include "online/OnlineServiceSlot.h"
#include "platform/WinTypes.h"

const TemplateInfo kTemplates[4] = {
    {129, "Zarquel Document", "Zarquel Files (*.zql)", "zql"},
    {131, "XML Document", "XML Files (*.xml)", "xml"},
    {130, "GEDCOM Document", "GEDCOM Files (*.ged)", "ged"},
    {132, "Text Document", "Text Files (*.txt)", "txt"},
};

namespace {

Editor* g_editor = nullptr;

constexpr char kRecentSection[] = "Recent File List";
constexpr int kRecentFiles = 9;

// The document manager of the program: a file of a type no template names
// is still offered to the loader, which knows its contents better than its
// name.
class CZarqDocManager : public wxDocManager {
 public:
  CZarqDocManager() : wxDocManager(0, false) {}
  wxDocTemplate* FindTemplateForPath(const wxString& path) override {
    if (wxDocTemplate* found = wxDocManager::FindTemplateForPath(path)) return found;
    return GetTemplatesVector().empty() ? nullptr : GetTemplatesVector()[0];
  }
  wxFileHistory* OnCreateFileHistory() override { return new wxFileHistory(kRecentFiles, kCmdFileMruFirst); }
  // Files of the command line and the recent list open without the
  // framework's own messages: ours have been shown.
  void OnOpenFileFailure() override {}
};

}  // namespace

Editor* GetEditor() { return g_editor; }

std::string GetProgramFolder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

std::string MakeProgramFolderPath(const std::string& name) { return GetProgramFolder() + "/" + name; }

std::string GetProgramDataFolder() {
  const std::filesystem::path folder(GetProgramFolder());
  std::error_code ec;
  const std::filesystem::path installed = folder.parent_path() / "share" / "zarquel";
  if (std::filesystem::is_directory(installed, ec)) return installed.string() + "/";
  return folder.string() + "/";
}

void CheckForUpdates() {
  Editor* editor = GetEditor();
  CheckForUpdatesOnline(editor ? static_cast<wxWindow*>(editor->Frame()) : nullptr);
}

Editor::Editor() : m_timer(*this), m_wxTimer(this) {
  g_editor = this;
  Bind(wxEVT_TIMER, &Editor::OnTimer, this);
}

Editor::~Editor() {
  m_updateCheck.reset();
  m_wxTimer.Stop();
  if (wxTheApp) wxTheApp->Unbind(wxEVT_IDLE, &Editor::OnIdle, this);
  if (m_manager) {
    // The documents go before their manager; windows that remain are the
    // frame's to destroy.
    m_manager->CloseDocuments(true);
  }
  m_listener.reset();
  if (g_editor == this) g_editor = nullptr;
}

bool Editor::Start(const CommandLine& line) {
  // A settings file that cannot be read is set aside at the next save; the
  // run goes on with the defaults, and the user knows why.
  if (UserSettings().LoadError() == err::InvalidData)
    AppMessageBox(MB_ICONWARNING, u"The settings file '" + Utf8ToU16(GetSettingsFolder()) +
                                      u"/settings.xml' is damaged. Zarquel starts with its default settings; the "
                                      u"damaged file is kept beside the new one.");
  ReadAppSettings();
  LoadSettingsBlock();
  RestoreActiveCodePage();
  MarkStartUp("settings");
  InitLanguages(GetProgramDataFolder());
  MarkStartUp("language packs");
  m_server = line.server;
  // "/server=" points the web service's calls of this run at that address.
  SetServiceAddress(line.server);
  // A run of the editor starts with no first document yet.
  CZarqView::StartRun();

  m_manager = std::make_unique<CZarqDocManager>();
  // Made here, not in the constructor, so that our recent-file list is the
  // one it makes.
  m_manager->Initialize();
  for (const TemplateInfo& info : kTemplates) {
    new wxDocTemplate(m_manager.get(), info.description, wxString(info.filter).AfterFirst('(').BeforeLast(')'),
                      wxString(), info.extension, "Zarquel.Document", "Zarquel.View",
                      wxCLASSINFO(CZarqDocument), wxCLASSINFO(CZarqView));
  }
  m_manager->SetMaxDocsOpen(1000);
  LoadRecentFiles();

  // The controls' shared fonts and the desktop's colours, before the first
  // window.
  InitFonts();
  SetSystemColors(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW).GetRGB(),
                  wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT).GetRGB(),
                  wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE).GetRGB());
  MarkStartUp("document templates, fonts and colours");
  m_frame = new CMainFrame(m_manager.get());
  wxTheApp->SetTopWindow(m_frame);
  InstallMainWindowCloseHandler();
  m_frame->RestoreBarLayout(U16ToUtf8(GetProfileString(kToolbarSection, kToolbarLayoutValue, u"")));
  MarkStartUp("main window, menus and toolbars");

  // The document type on the desktop, when the user has none of ours.
  std::string error;
  RegisterDocumentType(false, error);

  // What to open: the command line's files; else, unless the user turned
  // it off, the last document when it still exists; else a new document.
  std::vector<std::string> files = line.files;
  if (files.empty() && line.openFromStorage.empty() && !(GetAppFlags() & kAppFlagNoLastFile)) {
    const std::string last = U16ToUtf8(GetProfileString("LastFile", "LastFile", u""));
    WriteProfileString("LastFile", "LastFile", u"");
    std::error_code ec;
    if (!last.empty() && std::filesystem::is_regular_file(last, ec)) files.push_back(last);
  }

  // The tip itself is shown once the main window runs (CZarqApp::OnInit).
  LoadTipSettings();

  m_wxTimer.Start(static_cast<int>(kProgramTickMilliseconds));
  wxTheApp->Bind(wxEVT_IDLE, &Editor::OnIdle, this);

  m_frame->RestoreWindowPlacement();
  // The documents open, and their boxes (a file that cannot be opened) show,
  // over a main window that is on screen where it belongs, never over a
  // window the window manager is still to place.
  if (!m_frame->ShowPlaced()) {
    // Closed meanwhile (SIGTERM): the run ends as soon as it begins.
    wxTheApp->CallAfter([] { wxTheApp->ExitMainLoop(); });
    return true;
  }
  MarkStartUp("main window shown");

  bool opened = false;
  // "/open=" names a document of the storage server by its ID.
  if (!line.openFromStorage.empty() && EnsureInternetSession())
    opened = OpenDocumentFromDatabase(Utf8ToU16(line.openFromStorage), u"") != nullptr;
  for (const std::string& file : files) opened = OpenDocumentFile(file) != nullptr || opened;
  if (!opened && files.empty() && line.openFromStorage.empty()) m_manager->CreateNewDocument();
  m_frame->UpdateBackground();
  // The toolkit puts the active document's menu bar in the main window's
  // place at its next two idle times (the tab first, then the bars): done
  // now, keys typed while the documents opened (Alt+T) open the document's
  // menus, not a menu of the main window's own bar that the swap then
  // closes under the user.
  for (int pass = 0; pass < 2; ++pass) m_frame->OnInternalIdle();
  // Made active before its first document opened, the main window gave the
  // keys to itself; the document's window takes them now, as it would had
  // it been there (else Ctrl+O typed at once went nowhere).
  if (m_frame->IsActive()) {
    wxWindow* focus = wxWindow::FindFocus();
    wxWindow* child = m_frame->GetActiveChild();
    while (focus && focus != child) focus = focus->GetParent();
    if (child && !focus) GiveKeysToFrame(*m_frame);
  }
  MarkStartUp("documents opened");

  m_listener = std::make_unique<InstanceListener>(InstanceSocketPath());
  return true;
}

namespace {

void ActivateDocumentFrame(CZarqDocument& document) {
  if (wxView* view = document.GetFirstView())
    if (auto* frame = dynamic_cast<wxMDIChildFrame*>(view->GetFrame())) frame->Activate();
}

}  // namespace

CZarqDocument* Editor::OpenDocumentFile(const std::string& path) {
  // ":" and an ID name a document of the storage server (a recent-file
  // entry), never a local file of that name.
  if (!path.empty() && path[0] == ':') {
    const std::u16string id = Utf8ToU16(std::string_view(path).substr(1));
    for (CZarqDocument* open : GetOpenDocuments()) {
      if (open->IsServerDocument() && open->ServerId() == id) {
        ActivateDocumentFrame(*open);
        return open;
      }
    }
    if (id.empty() || !EnsureInternetSession()) return nullptr;
    return OpenDocumentFromDatabase(id, u"");
  }
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  const std::string file = ec ? path : absolute.lexically_normal().string();
  if (CZarqDocument* open = FindOpenDocument(file)) {
    ActivateDocumentFrame(*open);
    return open;
  }
  // The framework drops a file it cannot find without a word: the user is
  // told what is wrong with it, naming it.
  if (ReportFileToOpenProblem(file)) return nullptr;
  wxDocument* doc = m_manager->CreateDocument(wxString::FromUTF8(file.c_str()), wxDOC_SILENT);
  if (m_frame) m_frame->UpdateBackground();
  return dynamic_cast<CZarqDocument*>(doc);
}

std::vector<CZarqDocument*> Editor::GetOpenDocuments() {
  std::vector<CZarqDocument*> documents;
  if (!m_manager) return documents;
  for (wxDocument* doc : m_manager->GetDocumentsVector())
    if (auto* zarq = dynamic_cast<CZarqDocument*>(doc)) documents.push_back(zarq);
  return documents;
}

CZarqDocument* Editor::FindOpenDocument(const std::string& path) {
  for (CZarqDocument* doc : GetOpenDocuments())
    if (doc->Model().GetPath() == path) return doc;
  return nullptr;
}

std::string Editor::GetRecentFile(int commandId) {
  wxFileHistory* history = m_manager ? m_manager->GetFileHistory() : nullptr;
  if (!history || commandId < kCmdFileMruFirst) return {};
  const size_t n = static_cast<size_t>(commandId - kCmdFileMruFirst);
  if (n >= history->GetCount()) return {};
  return std::string(history->GetHistoryFile(n).utf8_str());
}

void Editor::AddRecentDatabaseFile(const std::u16string& id) {
  wxFileHistory* history = m_manager ? m_manager->GetFileHistory() : nullptr;
  if (!history || id.empty()) return;
  std::u16string entry = u":" + id;
  if (entry.size() > 260) entry.resize(260);
  // An equal entry moves to the head rather than standing twice.
  ForgetRecentFile(U16ToUtf8(entry));
  history->AddFileToHistory(ToWxString(entry));
}

void Editor::ForgetRecentFile(const std::string& path) {
  wxFileHistory* history = m_manager ? m_manager->GetFileHistory() : nullptr;
  if (!history) return;
  for (size_t i = history->GetCount(); i-- > 0;)
    if (std::string(history->GetHistoryFile(i).utf8_str()) == path) history->RemoveFileFromHistory(i);
}

void Editor::LoadRecentFiles() {
  wxFileHistory* history = m_manager->GetFileHistory();
  for (int i = kRecentFiles; i >= 1; --i) {
    const std::string name = "File" + std::to_string(i);
    const std::u16string path = GetProfileString(kRecentSection, name.c_str(), u"");
    if (!path.empty()) history->AddFileToHistory(ToWxString(path));
  }
}

void Editor::SaveRecentFiles() {
  wxFileHistory* history = m_manager ? m_manager->GetFileHistory() : nullptr;
  if (!history) return;
  for (int i = 0; i < kRecentFiles; ++i) {
    const std::string name = "File" + std::to_string(i + 1);
    const std::u16string path =
        static_cast<size_t>(i) < history->GetCount() ? FromWxString(history->GetHistoryFile(i)) : std::u16string();
    WriteProfileString(kRecentSection, name.c_str(), path.c_str());
  }
}

void Editor::OpenHelp(uint32_t id) { OpenHelpForId(id, m_timer.GetCurrentTick()); }

void Editor::StartAutomaticUpdateCheck() {
  if (!(GetOptionalDialogs() & kOptionalAutomaticUpdates) || m_updateCheck) return;
  m_updateCheck = std::make_unique<AutomaticUpdateCheck>([](std::function<void()> call) {
    if (wxTheApp) wxTheApp->CallAfter(std::move(call));
  });
  m_updateCheck->Start([this](const std::vector<UpdateOffer>& newer) {
    CheckForUpdatesOnline(m_frame ? static_cast<wxWindow*>(m_frame) : nullptr, &newer);
  });
}

void Editor::OnMainFrameClosing() {
  // A check still asking ends before the windows go.
  m_updateCheck.reset();
  FlushDeferredRepaint();
  m_wxTimer.Stop();
  SaveRecentFiles();
  WriteAppSettings();
  SaveSettingsBlock();
  FlushSettings();
  m_frame = nullptr;
}

void Editor::ScheduleDeferredRepaint(wxWindow* window) {
  m_repaintWindow = window;
  m_timer.ScheduleRepaint();
}

void Editor::FlushDeferredRepaint() {
  if (m_timer.IsRepaintPending()) m_timer.OnIdle();
}

void Editor::TakeHandedOverDocuments() {
  if (!m_listener) return;
  int calls = 0;
  const std::vector<std::string> paths = m_listener->TakeHandedOverPaths(&calls);
  if (calls == 0) return;
  for (const std::string& path : paths) OpenDocumentFile(path);
  if (m_frame) {
    m_frame->Raise();
    m_frame->RequestUserAttention();
  }
}

void Editor::OnTimer(wxTimerEvent&) {
  AdvanceProgramTickCounter();
  m_timer.Tick(static_cast<uint32_t>(wxGetLocalTimeMillis().GetLo()));
  TakeHandedOverDocuments();
}

void Editor::OnIdle(wxIdleEvent& event) {
  m_timer.OnIdle();
  UpdateProblemPane();
  event.Skip();
}

// --- the timer's work

void Editor::HoverTick() { HoverTrackerTick(); }

void Editor::FlushRepaint() {
  if (wxWindow* window = m_repaintWindow.get()) window->Refresh(false);
  m_repaintWindow = nullptr;
}

bool Editor::IsMemoryLow() { return ::IsMemoryLow(); }

void Editor::MemoryHousekeeping() {
  // The memory watch trims the pictures and the off-screen bitmap as far as
  // the free memory asks.
  ::MemoryHousekeeping();
}

void Editor::RefreshToday() { DateValue::RefreshToday(); }
