#include "app/ZarqApp.h"

#include <csignal>
#include <new>

#include <wx/dialog.h>
#include <wx/toplevel.h>

#include "app/Editor.h"
#include "app/StartUpTiming.h"
#include "app/TipOfTheDay.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/SettingsStore.h"
#include "platform/WinTypes.h"
#include "report/ReportJob.h"

namespace {

// SIGTERM came while the start-up itself still ran.
bool g_closeOnceStarted = false;

// Ends the modal dialogs that are open (a message box, a question): they
// run on the stack of the code that asked, and the main window closing
// under them would destroy them there. True when one was open.
bool EndModalDialogs() {
  bool ended = false;
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(window);
    if (dialog && dialog->IsModal()) {
      dialog->EndModal(wxID_CANCEL);
      ended = true;
    }
  }
  return ended;
}

void CloseForSignal() {
  if (!wxTheApp) return;
  const bool started = wxTheApp->IsMainLoopRunning();
  if (EndModalDialogs()) {
    // Closed once the code that asked has its answer and goes on.
    if (started) wxTheApp->CallAfter(&CloseForSignal);
    else g_closeOnceStarted = true;
    return;
  }
  if (!started) g_closeOnceStarted = true;  // a dialog of the start-up's own ran it
  else if (wxWindow* top = wxTheApp->GetTopWindow()) top->Close(false);
  else wxTheApp->ExitMainLoop();
}

}  // namespace

CZarqApp::CZarqApp(CommandLine line) : m_line(std::move(line)) {}
CZarqApp::~CZarqApp() = default;

bool CZarqApp::OnInit() {
  // The command line was read before wx started; wx must not read it again.
  SetAppName("zarquel");
  SetAppDisplayName("Zarquel");
  MarkStartUp("GTK and wx started");
  // SIGTERM (the installer replacing the program, a session ending) closes
  // the editor as the user would: unsaved documents are offered for saving
  // and the settings are written. wx calls the handler from its main loop;
  // it is in place before the main window shows, so a signal sent as soon
  // as the window is seen still closes rather than kills.
  SetSignalHandler(SIGTERM, [](int) { CloseForSignal(); });
  m_editor = std::make_unique<Editor>();
  if (!m_editor->Start(m_line)) return false;
  m_editor->StartAutomaticUpdateCheck();
  // The tip of the day waits until the main window and its documents are on
  // screen; the user can switch it off in the tip itself.
  CallAfter([] {
    wxWindow* top = wxTheApp->GetTopWindow();
    if (g_closeOnceStarted && top) top->Close(false);
    else ShowTipOfTheDay(true);
  });
  return true;
}

int CZarqApp::OnExit() {
  m_editor.reset();
  // A report given up by its user ends on its own once interrupted.
  WaitForReportWorkers();
  FlushSettings();
  return wxApp::OnExit();
}

bool CZarqApp::OnExceptionInMainLoop() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    AppMessageBox(MB_ICONERROR, u"Zarquel needs more memory to perform the operation.\n\n"
                                u"Please close some programs to free some memory for Zarquel.");
    return true;
  } catch (...) {
    return wxApp::OnExceptionInMainLoop();
  }
}

void CZarqApp::OnUnhandledException() { FlushSettings(); }
