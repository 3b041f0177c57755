#pragma once
// The setup program's windows over wx: the setup dialog with the agreement
// and the folder, the progress dialog shown while installing, the dialog of
// a file still in use by a running editor, and the message boxes (caption
// "Zarquel® 2016 Setup", owned by the active window). The program's texts
// are its own: it runs before any language pack is installed.

#include <wx/dialog.h>

#include <functional>
#include <string>

#include "setup/Installer.h"
#include "setup/SetupFlow.h"

class wxButton;
class wxCheckBox;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;
class wxTimer;
class wxTimerEvent;

namespace setup {

// Control ids of the setup dialog and its companions.
enum : int {
  kIdFolder = 1000,
  kIdBrowse = 1001,
  kIdDesktop = 1002,
  kIdStep = 1003,
  kIdLaunch = 1004,
  kIdAccept = 1025,
  kIdDecline = 1026,
  kIdAgreement = 1028,
  kIdReadCarefully = 1034,
  kIdVersion = 1036,
  kIdWelcome = 1039,
  kIdEndProgram = 1043,
  kIdShowWindow = 1044,
  kIdAbortInstall = 1045,
  kIdFileInUse = 1046,
};

// A message box: `style` is wx's (wxOK, wxYES_NO | wxCANCEL, an icon,
// wxNO_DEFAULT); the answer is wxID_OK, wxID_YES, wxID_NO or wxID_CANCEL.
// For an Abort/Retry/Ignore question (wxYES_NO | wxCANCEL with
// `abortRetryIgnore`) Yes is Abort, No is Retry and Cancel is Ignore.
int SetupMessageBox(const std::string& text, long style, bool abortRetryIgnore = false);
// Tests answer the boxes themselves (null: the real boxes again).
using MessageBoxHandler = std::function<int(const std::string& text, long style)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

// Shown, modeless, while the installation runs.
class ProgressDialog : public wxDialog {
 public:
  explicit ProgressDialog(wxWindow* parent);
  void SetStep(const std::string& text);
  std::string Step() const;

 private:
  wxStaticText* m_step = nullptr;
};

// A running program holds a file to replace: the dialog ends with 1 as
// soon as it no longer runs (checked every 300 ms), with 2 on Abort or
// Cancel.
class FileInUseDialog : public wxDialog {
 public:
  FileInUseDialog(wxWindow* parent, const std::string& path);
  ~FileInUseDialog() override;

 private:
  void OnTimer(wxTimerEvent& event);
  std::string m_path;
  wxTimer* m_timer = nullptr;
};

// The installation's questions as dialogs and message boxes.
class DialogUi : public InstallUi {
 public:
  DialogUi(ProgressDialog* progress, wxWindow* parent) : m_progress(progress), m_parent(parent) {}
  void ShowStep(const std::string& text) override;
  FileErrorChoice AskFileError(const std::string& text) override;
  Answer AskYesNoCancel(const std::string& text) override;
  void ShowError(const std::string& text) override;
  void ShowInformation(const std::string& text) override;
  bool WaitForProgramEnd(const std::string& path) override;

 private:
  ProgressDialog* m_progress;
  wxWindow* m_parent;
};

// The setup dialog: shows the agreement, takes the folder and the two
// choices, and runs the installation when Install is pressed. It calls
// `onEnd` with the exit code when the run is over (installed, or
// cancelled) and then destroys itself.
class SetupDialog : public wxDialog {
 public:
  SetupDialog(SetupState& state, const std::string* agreement, const uint8_t* payload, size_t payloadSize,
              const uint8_t* program, size_t programSize, std::function<void(uint32_t)> onEnd);

  // Install is enabled only with a folder and the agreement accepted.
  void UpdateInstallButton();
  void Install();
  void Cancel();
  // Browse replaces the folder by the one chosen in the folder dialog.
  void Browse();

 private:
  void End(uint32_t exitCode);

  SetupState& m_state;
  const uint8_t* m_payload;
  size_t m_payloadSize;
  const uint8_t* m_program;
  size_t m_programSize;
  std::function<void(uint32_t)> m_onEnd;
  wxTextCtrl* m_agreement = nullptr;
  wxTextCtrl* m_folder = nullptr;
  wxRadioButton* m_accept = nullptr;
  wxRadioButton* m_decline = nullptr;
  wxCheckBox* m_desktop = nullptr;
  wxCheckBox* m_launch = nullptr;
  wxButton* m_install = nullptr;
  bool m_running = false;
  bool m_ended = false;
};

}  // namespace setup
