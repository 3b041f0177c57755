/*
 * Shows the setup program's windows and runs the installation from them, all on the UI thread.
 * SetupDialog copies its controls into the shared SetupState and calls RunInstall, which reports
 * back through DialogUi; that turns each question into a message box or a FileInUseDialog and each
 * step into a label on the ProgressDialog. Message boxes go through one function, so an installed
 * handler can answer them without a window. Because RunInstall blocks while events are still
 * handled inside it, the running and ended flags keep a second install, a cancel or a second end
 * from slipping in.
 */
#include "setup/SetupDialogs.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

namespace setup {

namespace {

// Being a local static, the handler is built on first use, so setting it does not depend on the
// order in which globals are initialised.
MessageBoxHandler& Handler() {
  static MessageBoxHandler handler;
  return handler;
}

wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }

// The active window owns a box, else the setup dialog.
wxWindow* Owner() {
  // The active window may be a mere button or text field, so its top-level parent is taken as the
  // owner.
  wxWindow* active = wxGetActiveWindow();
  if (active) return wxGetTopLevelParent(active);
  return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) { Handler() = std::move(handler); }

int SetupMessageBox(const std::string& text, long style, bool abortRetryIgnore) {
  // The handler sees only text and style, so for an Abort/Retry/Ignore question it has to answer
  // with the Yes, No or Cancel id.
  if (Handler()) return Handler()(text, style);
  wxMessageDialog box(Owner(), FromUtf8(text), FromUtf8(kSetupCaption), style);
  // Only the labels change; ShowModal still returns wxID_YES, wxID_NO or wxID_CANCEL.
  if (abortRetryIgnore) box.SetYesNoCancelLabels("&Abort", "&Retry", "&Ignore");
  return box.ShowModal();
}

// --- progress

ProgressDialog::ProgressDialog(wxWindow* parent)
    : wxDialog(parent, 103, FromUtf8("Zarquel\u00ae Setup"), wxDefaultPosition, wxDefaultSize, wxCAPTION) {
  // The dialog has a caption but no close box, so the user cannot dismiss it while the
  // installation still writes to it.
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // The width is fixed and long texts are shortened in the middle, so the dialog does not resize
  // with each file name and both ends of a path stay readable.
  m_step = new wxStaticText(this, kIdStep, wxString(), wxDefaultPosition, wxSize(420, -1),
                            wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
  sizer->Add(m_step, 0, wxALL | wxEXPAND, 16);
  SetSizerAndFit(sizer);
  CentreOnParent();
}

void ProgressDialog::SetStep(const std::string& text) {
  // SetLabelText escapes '&', so a file name holding one is shown as it is instead of losing it to
  // a mnemonic. Step() undoes this with GetLabelText.
  m_step->SetLabelText(FromUtf8(text));
  // The installation runs on this thread: the step shows now or never.
  Update();
  // User input is disabled in the program's windows during the yield and only UI events are
  // handled, so a click cannot re-enter the installation halfway through a step.
  if (wxTheApp) wxTheApp->SafeYieldFor(nullptr, wxEVT_CATEGORY_UI);
}

std::string ProgressDialog::Step() const { return m_step->GetLabelText().utf8_string(); }

// --- file in use

FileInUseDialog::FileInUseDialog(wxWindow* parent, const std::string& path)
    : wxDialog(parent, 116, FromUtf8("Zarquel\u00ae Setup Error!")), m_path(path) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, kIdFileInUse, FromUtf8(FormatMessage("Error installing file '%s'", {path}))), 0,
             wxALL, 12);
  sizer->Add(new wxStaticText(this, wxID_ANY,
                              "The setup program cannot upgrade Zarquel while it is running.\n"
                              "Please close all instances of Zarquel."),
             0, wxLEFT | wxRIGHT | wxBOTTOM, 12);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* show = new wxButton(this, kIdShowWindow, "&Show Window");
  auto* end = new wxButton(this, kIdEndProgram, "&End Zarquel.exe");
  auto* abort = new wxButton(this, kIdAbortInstall, "&Abort Installation");
  buttons->Add(show, 0, wxRIGHT, 8);
  buttons->Add(end, 0, wxRIGHT, 8);
  buttons->Add(abort, 0);
  sizer->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 12);
  SetSizerAndFit(sizer);
  // Escape acts like the Abort button and ends the dialog with 2.
  SetEscapeId(kIdAbortInstall);
  CentreOnParent();
  // The check comes first because without a running instance this would start a fresh editor,
  // which would then hold the file again.
  show->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // A second start of the editor hands over to the running one, which
    // comes to the front.
    if (!RunningInstances(m_path).empty()) StartProgram({m_path}, 5000);
  });
  end->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    const int answer = SetupMessageBox(
        "This action will terminate Zarquel without saving your work!  We recommend to switch to Zarquel, save "
        "your work, and quit Zarquel normally.\n\nAre you sure you want to terminate Zarquel.exe?",
        wxYES_NO | wxCANCEL | wxNO_DEFAULT | wxICON_QUESTION);
    // Nothing closes the dialog here. The timer does so once the process is really gone, so a
    // termination that fails leaves the dialog open.
    if (answer == wxID_YES) ApplyToRunningInstances(m_path, InstanceAction::kTerminate);
  });
  abort->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(2); });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(2); });
  m_timer = new wxTimer(this);
  Bind(wxEVT_TIMER, &FileInUseDialog::OnTimer, this);
  m_timer->Start(300);
}

// A wxTimer is not a child window, so wx does not delete it along with the dialog's controls. It
// has to go before its owner does.
FileInUseDialog::~FileInUseDialog() {
  m_timer->Stop();
  delete m_timer;
}

void FileInUseDialog::OnTimer(wxTimerEvent&) {
  // The timer starts in the constructor, before ShowModal, and EndModal is valid only on a dialog
  // that is being shown modally. A tick outside that time is ignored, and the next one checks
  // again.
  if (IsModal() && RunningInstances(m_path).empty()) EndModal(1);
}

// --- the installation's questions

void DialogUi::ShowStep(const std::string& text) {
  // Without a progress dialog the steps are simply dropped.
  if (m_progress) m_progress->SetStep(text);
}

FileErrorChoice DialogUi::AskFileError(const std::string& text) {
  // wxNO_DEFAULT makes Retry the default button, as No carries that label here.
  const int answer = SetupMessageBox(text, wxYES_NO | wxCANCEL | wxNO_DEFAULT | wxICON_EXCLAMATION, true);
  if (answer == wxID_YES) return FileErrorChoice::kAbort;
  if (answer == wxID_NO) return FileErrorChoice::kRetry;
  // Whatever is neither Yes nor No counts as Ignore, so the installation goes on.
  return FileErrorChoice::kIgnore;
}

Answer DialogUi::AskYesNoCancel(const std::string& text) {
  const int answer = SetupMessageBox(text, wxYES_NO | wxCANCEL | wxICON_QUESTION);
  if (answer == wxID_YES) return Answer::kYes;
  if (answer == wxID_NO) return Answer::kNo;
  return Answer::kCancel;
}

void DialogUi::ShowError(const std::string& text) { SetupMessageBox(text, wxOK | wxICON_EXCLAMATION); }

void DialogUi::ShowInformation(const std::string& text) { SetupMessageBox(text, wxOK | wxICON_INFORMATION); }

bool DialogUi::WaitForProgramEnd(const std::string& path) {
  // Owned by the progress dialog when there is one, so that it appears in front of it.
  FileInUseDialog dialog(m_progress ? static_cast<wxWindow*>(m_progress) : m_parent, path);
  // True only when the timer saw the program end; Abort, Escape and closing the window give false.
  return dialog.ShowModal() == 1;
}

// --- the setup dialog

SetupDialog::SetupDialog(SetupState& state, const std::string* agreement, const uint8_t* payload, size_t payloadSize,
                         const uint8_t* program, size_t programSize, std::function<void(uint32_t)> onEnd)
    : wxDialog(nullptr, 115, FromUtf8(kSetupCaption), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxMINIMIZE_BOX),
      m_state(state),
      m_payload(payload),
      m_payloadSize(payloadSize),
      m_program(program),
      m_programSize(programSize),
      m_onEnd(std::move(onEnd)) {
  // The state is kept by reference and the payload and program as bare pointers, so the caller
  // must keep all three alive until `onEnd` has been called.
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* head = new wxBoxSizer(wxHORIZONTAL);
  head->Add(new wxStaticText(this, kIdWelcome,
                             "Welcome to Zarquel, the editor of family diagrams: individuals, families and\n"
                             "the relationships between them, drawn as you arrange them."),
            1, wxRIGHT, 12);
  head->Add(new wxStaticText(this, kIdVersion, "v 3.0.0.1"), 0, wxALIGN_TOP);
  sizer->Add(head, 0, wxALL | wxEXPAND, 12);
  sizer->Add(new wxStaticText(this, kIdReadCarefully,
                              "Please read carefully the License Agreement before installing Zarquel"),
             0, wxLEFT | wxRIGHT, 12);
  // A null agreement leaves the box empty; the dialog still opens.
  m_agreement = new wxTextCtrl(this, kIdAgreement, agreement ? FromUtf8(*agreement) : wxString(), wxDefaultPosition,
                               wxSize(560, 220), wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP);
  sizer->Add(m_agreement, 1, wxALL | wxEXPAND, 12);
  // wxRB_GROUP starts a group that the next radio button joins, so creating another radio button
  // between the two would break the pairing.
  m_accept = new wxRadioButton(this, kIdAccept, "I &accept the agreement", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_decline = new wxRadioButton(this, kIdDecline, "I do &NOT accept the agreement");
  sizer->Add(m_accept, 0, wxLEFT | wxRIGHT, 12);
  sizer->Add(m_decline, 0, wxLEFT | wxRIGHT | wxTOP, 12);
  (state.acceptedAgreement ? m_accept : m_decline)->SetValue(true);
  sizer->Add(new wxStaticText(this, wxID_ANY, "Install Zarquel in this folder:"), 0, wxLEFT | wxRIGHT | wxTOP, 12);
  auto* folderRow = new wxBoxSizer(wxHORIZONTAL);
  m_folder = new wxTextCtrl(this, kIdFolder, FromUtf8(state.installFolder));
  m_folder->SetMaxLength(4095);
  folderRow->Add(m_folder, 1, wxRIGHT | wxALIGN_CENTER_VERTICAL, 8);
  auto* browse = new wxButton(this, kIdBrowse, "&Browse...");
  folderRow->Add(browse, 0);
  sizer->Add(folderRow, 0, wxALL | wxEXPAND, 12);
  m_desktop = new wxCheckBox(this, kIdDesktop, "&Create Shortcut to Desktop");
  m_desktop->SetValue(state.desktopShortcut);
  m_launch = new wxCheckBox(this, kIdLaunch, "&Launch Zarquel after install");
  m_launch->SetValue(state.launch);
  sizer->Add(m_desktop, 0, wxLEFT | wxRIGHT, 12);
  sizer->Add(m_launch, 0, wxLEFT | wxRIGHT | wxTOP, 12);
  if (state.switches.pathSaveAs) {
    sizer->Add(new wxStaticText(this, 1047, FromUtf8(FormatMessage("/%s %s", {"PathSaveAs", *state.switches.pathSaveAs}))),
               0, wxLEFT | wxRIGHT | wxTOP, 12);
  }
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_install = new wxButton(this, wxID_OK, "&Install");
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
  buttons->Add(m_install, 0, wxRIGHT, 8);
  buttons->Add(cancel, 0);
  sizer->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 12);
  SetSizerAndFit(sizer);
  CentreOnScreen();

  m_accept->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateInstallButton(); });
  m_decline->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateInstallButton(); });
  m_folder->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateInstallButton(); });
  browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(); });
  // The handler does not skip the event, so the standard wxDialog treatment of wxID_OK, which
  // would close the dialog, does not run. The same holds for Cancel below.
  m_install->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Install(); });
  cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Cancel(); });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Cancel(); });
  // The initial values were set before the handlers were bound, so the button needs this first
  // update.
  UpdateInstallButton();
  m_agreement->SetFocus();
  m_agreement->SetInsertionPoint(0);
  m_agreement->ShowPosition(0);
  // Deferred until the event loop runs, when construction is complete. If the agreement was not
  // accepted earlier, Install finds its button disabled and returns, and the dialog waits for the
  // user.
  if (state.switches.update) CallAfter([this] { Install(); });
}

void SetupDialog::UpdateInstallButton() {
  m_install->Enable(!m_running && m_accept->GetValue() && !m_folder->GetValue().IsEmpty());
}

void SetupDialog::Browse() {
  wxDirDialog dialog(this, "Please select the folder you want to install Zarquel", m_folder->GetValue(),
                     wxDD_DEFAULT_STYLE);
  // SetValue sends wxEVT_TEXT, so the Install button is updated through the handler bound in the
  // constructor.
  if (dialog.ShowModal() == wxID_OK) m_folder->SetValue(dialog.GetPath());
}

void SetupDialog::Install() {
  // The update start calls this without a click, so the button's state is checked here as well.
  if (m_running || m_ended || !m_install->IsEnabled()) return;
  // Set before the button is refreshed, since UpdateInstallButton reads it. It also makes Cancel
  // do nothing for the whole run.
  m_running = true;
  UpdateInstallButton();
  m_state.acceptedAgreement = m_accept->GetValue();
  m_state.installFolder = m_folder->GetValue().utf8_string();
  m_state.desktopShortcut = m_desktop->GetValue();
  m_state.launch = m_launch->GetValue();
  auto* progress = new ProgressDialog(this);
  progress->Show();
  DialogUi ui(progress, this);
  const bool over = RunInstall(m_state, ui, m_payload, m_payloadSize, m_program, m_programSize);
  // Only now may the progress dialog go, because `ui` holds a bare pointer to it during
  // RunInstall.
  progress->Destroy();
  m_running = false;
  // The documents-folder fallback changes the folder.
  if (m_folder->GetValue().utf8_string() != m_state.installFolder) m_folder->ChangeValue(FromUtf8(m_state.installFolder));
  UpdateInstallButton();
  // When the run is not over, the dialog stays open with Install enabled again, so another folder
  // can be tried. End must stay the last call, as it destroys this dialog.
  if (over) End(m_state.exitCode);
}

void SetupDialog::Cancel() {
  // The close event ends up here too. It is handled without destroying anything, so the window
  // survives an attempt to close it during the run.
  if (m_running) return;
  m_state.exitCode = 1223;
  End(m_state.exitCode);
}

void SetupDialog::End(uint32_t exitCode) {
  // Makes sure `onEnd` is called at most once, however many clicks or close events are still
  // queued.
  if (m_ended) return;
  m_ended = true;
  Hide();
  if (m_onEnd) m_onEnd(exitCode);
  Destroy();
}

}  // namespace setup
