#pragma once
// The wx application of the editor: it starts the Editor when wx is up
// and tells the user about failures the main loop catches.

#include <wx/app.h>

#include <memory>

#include "app/CommandLine.h"

class Editor;

// Lets the window manager's close button close the main window while a
// modal dialog is up, as the program's own close does (the dialogs end
// first). Installed once wx has started the toolkit; again changes nothing.
void InstallMainWindowCloseHandler();

class CZarqApp : public wxApp {
 public:
  explicit CZarqApp(CommandLine line);
  ~CZarqApp() override;

  bool OnInit() override;
  int OnExit() override;
  bool OnExceptionInMainLoop() override;
  void OnUnhandledException() override;

 private:
  CommandLine m_line;
  std::unique_ptr<Editor> m_editor;
};
