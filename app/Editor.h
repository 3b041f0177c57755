#pragma once
// The running editor: its document manager and templates, the main window,
// the application timer, the hand-over socket of later starts, and the
// start-up sequence that brings them up from the command line. CZarqApp
// (the wx application) owns one; window tests make their own the same way.

#include <wx/docview.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AppTimer.h"
#include "app/CommandLine.h"

class AutomaticUpdateCheck;
class CMainFrame;
class CZarqDocument;
class InstanceListener;

class Editor : public wxEvtHandler, public TimerWork {
 public:
  Editor();
  ~Editor() override;
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  // Everything after the program's services are installed: settings,
  // language, templates, the main window, the document type on the
  // desktop, the documents of the command line (else the last document or
  // a new one), the timer and the hand-over socket. False when the main
  // window could not be made.
  bool Start(const CommandLine& line);

  // Opens (or activates, when it is open already) a document file; null
  // when it could not be opened (the user was told why).
  CZarqDocument* OpenDocumentFile(const std::string& path);
  std::vector<CZarqDocument*> GetOpenDocuments();
  CZarqDocument* FindOpenDocument(const std::string& path);
  // The recent file of a command (57616 and up), empty outside the list.
  std::string GetRecentFile(int commandId);
  // A document of the storage server heads the recent files as ":" and its
  // ID (at most 259 characters), listed once; opening that entry asks the
  // server for it again.
  void AddRecentDatabaseFile(const std::u16string& id);
  // Takes a path out of the recent files (a file that was only a means of
  // opening a document kept elsewhere).
  void ForgetRecentFile(const std::string& path);

  void OpenHelp(uint32_t id);
  // The main window is closing: settings and the recent files are written,
  // the timer stops.
  void OnMainFrameClosing();

  wxDocManager* DocManager() { return m_manager.get(); }
  CMainFrame* Frame() { return m_frame; }
  ApplicationTimer& Timer() { return m_timer; }
  // The server address of this run ("/server="), empty when none.
  const std::string& ServerAddress() const { return m_server; }

  // Repaints a window on the fourth timer tick (or at idle); only one
  // window waits at a time.
  void ScheduleDeferredRepaint(wxWindow* window);
  void FlushDeferredRepaint();
  // Opens the paths later starts handed over and raises the window.
  void TakeHandedOverDocuments();
  // With automatic updates on, asks the web service for a newer version once
  // a day, on a worker: the program's start-up calls it once its window
  // shows; a newer version found shows the Check for Updates window.
  void StartAutomaticUpdateCheck();

  // --- TimerWork
  void HoverTick() override;
  void FlushRepaint() override;
  bool IsMemoryLow() override;
  void MemoryHousekeeping() override;
  void RefreshToday() override;

 private:
  void OnTimer(wxTimerEvent& event);
  void OnIdle(wxIdleEvent& event);
  void LoadRecentFiles();
  void SaveRecentFiles();

  std::unique_ptr<wxDocManager> m_manager;
  CMainFrame* m_frame = nullptr;
  ApplicationTimer m_timer;
  wxTimer m_wxTimer;
  wxWeakRef<wxWindow> m_repaintWindow;
  std::unique_ptr<InstanceListener> m_listener;
  std::string m_server;
  std::unique_ptr<AutomaticUpdateCheck> m_updateCheck;
};

// The editor of this process (null before start-up and in tests without
// one).
Editor* GetEditor();

// The program's folder (where the executable is) and a path in it.
std::string GetProgramFolder();
std::string MakeProgramFolderPath(const std::string& name);
// The folder of the program's data (language packs, samples): the
// installed share folder, else the program folder of a build.
std::string GetProgramDataFolder();

// The check for newer versions (the Check for Updates window), started from
// the main window's version text and the Help menu.
void CheckForUpdates();
// The document types of the templates: resource id, description, filter,
// extension.
struct TemplateInfo {
  int resource;
  const char* description;
  const char* filter;
  const char* extension;
};
extern const TemplateInfo kTemplates[4];
