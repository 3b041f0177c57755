#include "app/ZarqApp.h"

#include <dlfcn.h>

#include <algorithm>
#include <csignal>
#include <iterator>
#include <new>
#include <vector>

#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include "app/Editor.h"
#include "app/MainFrame.h"
#include "app/StartUpTiming.h"
#include "app/TipOfTheDay.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/SettingsStore.h"
#include "platform/WinTypes.h"
#include "report/ReportGeneratorSheet.h"
#include "report/ReportJob.h"

namespace {

// SIGTERM came while the start-up itself still ran.
bool g_closeOnceStarted = false;

// The modal dialogs open, outermost first, as wx starts and ends their runs
// (file choosers too, which are no top-level windows of wx's list).
class ModalDialogTracker final : public wxModalDialogHook {
 public:
  std::vector<wxDialog*> open;

 protected:
  int Enter(wxDialog* dialog) override {
    open.push_back(dialog);
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override {
    const auto found = std::find(open.rbegin(), open.rend(), dialog);
    if (found != open.rend()) open.erase(std::next(found).base());
  }
};

ModalDialogTracker& ModalDialogs() {
  static ModalDialogTracker* tracker = [] {
    auto* made = new ModalDialogTracker;
    made->Register();
    return made;
  }();
  return *tracker;
}

// The loop of the dialog ended last, and how many times it was found still
// running since.
wxEventLoopBase* g_endingLoop = nullptr;
int g_endingWaits = 0;

// Ends the modal dialogs that are open (a message box, a question): they
// run on the stack of the code that asked, and the main window closing
// under them would destroy them there. One at a time, the innermost first:
// wx ends a dialog's loop only while it is the active one, so a sheet under
// a message box is ended once the box's loop has returned; a dialog that
// wx cannot end (one the toolkit runs itself) is waited for. A report the
// Report Generator runs is cancelled and its worker joined before anything
// goes. True while a dialog is open (or the last one's loop still returns):
// the caller tries again later.
bool EndModalDialogs() {
  wxEventLoopBase* active = wxEventLoopBase::GetActive();
  // A bound on the wait: a loop made later may sit where the ended one was.
  if (g_endingLoop && active == g_endingLoop && ++g_endingWaits < 40) return true;
  g_endingLoop = nullptr;
  g_endingWaits = 0;
  if (ModalDialogs().open.empty()) return false;
  wxDialog* innermost = ModalDialogs().open.back();
  if (!innermost->IsModal()) return true;
  if (ReportJob* job = GetReportGeneratorJob()) job->StopAndJoin();
  g_endingLoop = active;
  innermost->EndModal(wxID_CANCEL);
  return true;
}

void CloseFromOutside(bool loopRunning);

// A timer, unlike a posted call (which the dialog's own loop would run again
// and again before it returns), lets an ended dialog's loop return first.
void CloseFromOutsideLater(bool loopRunning) {
  static wxTimer* timer = nullptr;
  static bool running = false;
  running = loopRunning;
  if (!timer) {
    timer = new wxTimer;
    timer->Bind(wxEVT_TIMER, [](wxTimerEvent&) { CloseFromOutside(running); });
  }
  timer->StartOnce(50);
}

// Closes the program as the user would, from outside its own windows
// (SIGTERM, the window manager): the modal dialogs end first, then the main
// window closes, asking to save. `loopRunning`: known to run from the event
// loop (the window manager's request), else the main loop says.
void CloseFromOutside(bool loopRunning) {
  if (!wxTheApp) return;
  const bool started = loopRunning || wxTheApp->IsMainLoopRunning();
  if (EndModalDialogs()) {
    // Closed once the code that asked has its answer and goes on.
    if (!started) g_closeOnceStarted = true;
    CloseFromOutsideLater(loopRunning);
    return;
  }
  if (!started) g_closeOnceStarted = true;  // a dialog of the start-up's own ran it
  else if (wxWindow* top = wxTheApp->GetTopWindow()) top->Close(false);
  else wxTheApp->ExitMainLoop();
}

void CloseForSignal() { CloseFromOutside(false); }

// The toolkit's calls, looked up by name: wx has no call for its event
// handler, and the program does not build against the toolkit's headers.
// Every type is seen through a pointer only.
struct ToolkitEvents {
  using EventFunction = void (*)(void* event, void* data);
  void (*setHandler)(EventFunction, void*, void (*)(void*)) = nullptr;
  void (*mainDoEvent)(void*) = nullptr;
  int (*eventType)(const void*) = nullptr;
  void* (*eventWidget)(void*) = nullptr;
  void* (*windowGroup)(void*) = nullptr;
  void* (*currentGrab)(void*) = nullptr;
  void* (*topLevel)(void*) = nullptr;

  template <typename Function>
  static void Find(Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
  }
  ToolkitEvents() {
    Find(setHandler, "gdk_event_handler_set");
    Find(mainDoEvent, "gtk_main_do_event");
    Find(eventType, "gdk_event_get_event_type");
    Find(eventWidget, "gtk_get_event_widget");
    Find(windowGroup, "gtk_window_get_group");
    Find(currentGrab, "gtk_window_group_get_current_grab");
    Find(topLevel, "gtk_widget_get_toplevel");
  }
  bool Complete() const {
    return setHandler && mainDoEvent && eventType && eventWidget && windowGroup && currentGrab && topLevel;
  }
};

const ToolkitEvents& Toolkit() {
  static const ToolkitEvents calls;
  return calls;
}

constexpr int kToolkitDeleteEvent = 0;  // GDK_DELETE

// Every event still goes to the toolkit. The toolkit itself drops a close
// request for a window that a modal dialog's grab shuts out, before any wx
// or toolkit signal sees it; for the main window that would leave the
// window manager's close button dead while a dialog (the Report Generator
// running a long report, a message box) is up.
void OnToolkitEvent(void* event, void*) {
  const ToolkitEvents& toolkit = Toolkit();
  bool shutOut = false;
  if (toolkit.eventType(event) == kToolkitDeleteEvent) {
    CMainFrame* frame = CMainFrame::Get();
    void* widget = toolkit.eventWidget(event);
    if (frame && widget && frame->GetHandle() == widget) {
      void* grab = toolkit.currentGrab(toolkit.windowGroup(widget));
      shutOut = grab && toolkit.topLevel(grab) != widget;
    }
  }
  toolkit.mainDoEvent(event);
  // The main window's close button (the window manager's close request)
  // closes as the program's own close does.
  if (shutOut) wxTheApp->CallAfter([] { CloseFromOutside(true); });
}

}  // namespace

void InstallMainWindowCloseHandler() {
  static bool installed = false;
  if (installed || !wxTheApp) return;
  ModalDialogs();
  if (!Toolkit().Complete()) return;
  installed = true;
  Toolkit().setHandler(&OnToolkitEvent, nullptr, nullptr);
  // wx's own yield puts the toolkit's handler back when it ends, and then
  // runs the idle handlers: ours comes back with them.
  wxTheApp->Bind(wxEVT_IDLE, [](wxIdleEvent& event) {
    Toolkit().setHandler(&OnToolkitEvent, nullptr, nullptr);
    event.Skip();
  });
}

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
  InstallMainWindowCloseHandler();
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
