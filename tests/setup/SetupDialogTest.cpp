// The setup program's windows driven as a user drives them: Install is
// enabled only with a folder and the agreement accepted, Browse takes the
// folder from the folder dialog, Install shows the progress and then the
// completion message, Cancel ends with 1223; the file-in-use dialog waits
// for a program that will not close, ends it on request, or aborts.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>

#include "foundation/settings/SettingsStore.h"
#include "setup/SetupDialogs.h"
#include "setup/SetupFlow.h"
#include "setup/SetupTesting.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"

// Drives the setup windows with simulated mouse and key input while the tests pump the event loop
// themselves, then checks the files written, the stored settings and the exit code handed to the
// dialog's callback. The fixture redirects the settings folders and the install environment into a
// temporary directory and packs a small payload for the dialogs. Message boxes go to one
// replaceable handler, so a test sets its own before the step that raises a box. Where a modal
// dialog would block the test, a timer started beforehand plays the user from inside that dialog's
// loop.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs `action` every `ms` from the event loop (also inside a modal
// dialog's loop) until it returns true: it waits for the window it acts on.
class Later : public wxTimer {
 public:
  // The timer repeats, so an action that returns false is tried again after another `ms`. Actions
  // capture test locals by reference, so declare a Later after everything its action uses: it is
  // then destroyed, and stopped, first.
  Later(int ms, std::function<bool()> action) : m_action(std::move(action)) { Start(ms); }
  void Notify() override {
    if (m_action()) Stop();
  }

 private:
  std::function<bool()> m_action;
};

// Clicks at mid-height, at most 12 pixels from the left edge: a control 200 wide is hit at 12, one
// 16 wide at 8. This lands on the mark of a radio button even when its label area is stretched.
// The pumping lets the move arrive before the click and the click's handlers run before the
// return. The window must not be null.
void Click(wxWindow* window) {
  wxUIActionSimulator sim;
  const wxRect rect = window->GetScreenRect();
  sim.MouseMove(rect.x + std::min(rect.width / 2, 12), rect.y + rect.height / 2);
  testsupport::PumpEvents(50);
  sim.MouseClick();
  testsupport::PumpEvents(150);
}

// Gives null both when no window below `parent` has the id and when it has another type, so a
// wrong id and a wrong control fail alike.
template <class T>
T* Find(wxWindow* parent, int id) {
  return dynamic_cast<T*>(parent->FindWindow(id));
}

class SetupWindows : public testsupport::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // A skip in the base SetUp only leaves that function, so it has to be tested again here before
    // the settings are touched.
    if (IsSkipped()) return;
    // The settings folders are shared by the whole process; the old ones are kept here for
    // TearDown to put back.
    oldUser = GetSettingsFolder();
    oldMachine = GetMachineSettingsFolder();
    SetSettingsFolder(dir / "settings");
    SetMachineSettingsFolder(dir / "machine");
    env.dataHome = dir / "data";
    env.shortcutHome = dir / "data";
    env.desktopFolder = dir / "Desktop";
    env.documentsFolder = dir / "Documents";
    // The backslash in the second name separates folders: the update test finds this item at
    // SampleFiles/Family.zql under the install folder.
    payload = setup::PackPayload({setuptest::Item("README.txt", setuptest::Repetitive(9000)),
                                  setuptest::Item("SampleFiles\\Family.zql", "PK sample")},
                                 6);
  }
  void TearDown() override {
    // Done before the skip check and also after a failed assertion, because the handlers refer to
    // locals of a test that has already returned.
    setup::SetMessageBoxHandler(nullptr);
    // TearDown runs even for a skipped test. The saved folders are then still empty strings and
    // must not be written back.
    if (IsSkipped()) return;
    SetSettingsFolder(oldUser);
    SetMachineSettingsFolder(oldMachine);
  }

  testsupport::TempDir dir;
  setup::SetupEnvironment env;
  std::vector<uint8_t> payload;
  std::string oldUser, oldMachine;
};

// A copy of a program that ignores SIGTERM, as an editor that will not
// close would, started as `path`.
pid_t StartStubborn(const std::string& path) {
  // Running a copy gives the process a program path of its own, so a search by that path finds
  // this child and not another sleep on the machine.
  fs::copy_file("/bin/sleep", path, fs::copy_options::overwrite_existing);
  std::string program = path, seconds = "120";
  char* argv[] = {program.data(), seconds.data(), nullptr};
  // An ignored signal stays ignored across exec.
  struct sigaction old {};
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  // The test process itself ignores SIGTERM just long enough for the child to inherit it. Without
  // the restore after the spawn, the test and its later children would go on ignoring the signal.
  sigaction(SIGTERM, &ignore, &old);
  // Starts at -1 so that a spawn that leaves it unset fails the caller's check for a positive pid.
  // The caller also has to wait until the program is seen running, and to reap it.
  pid_t pid = -1;
  posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
  sigaction(SIGTERM, &old, nullptr);
  return pid;
}

}  // namespace

TEST_F(SetupWindows, InstallNeedsAFolderAndTheAgreementThenShowsProgressAndCompletion) {
  setup::SetupState state = setup::StartState(setup::ParseSwitches({"/PathSaveAs", dir / "docs"}), env);
  EXPECT_FALSE(state.acceptedAgreement);
  const std::string agreement = "THE AGREEMENT\n\nFirst line of the terms.\n" + setuptest::Repetitive(3000);
  // Wider than the uint32_t code and signed, so -1 can mean "not ended yet" without clashing with
  // any code, 0 included.
  int64_t ended = -1;
  auto* dialog = new setup::SetupDialog(state, &agreement, payload.data(), payload.size(), nullptr, 0,
                                        [&](uint32_t code) { ended = code; });
  dialog->Show();
  testsupport::PumpEvents(300);
  auto* install = Find<wxButton>(dialog, wxID_OK);
  auto* folder = Find<wxTextCtrl>(dialog, setup::kIdFolder);
  auto* text = Find<wxTextCtrl>(dialog, setup::kIdAgreement);
  ASSERT_TRUE(install && folder && text);
  EXPECT_EQ(text->GetValue().utf8_string(), agreement);
  EXPECT_EQ(text->GetInsertionPoint(), 0);
  EXPECT_EQ(folder->GetValue().utf8_string(), dir / "data/zarquel");
  EXPECT_FALSE(install->IsEnabled()) << "the agreement is not yet accepted";
  testsupport::SaveScreenshot(*dialog, "setup-dialog-declined");

  Click(Find<wxRadioButton>(dialog, setup::kIdAccept));
  EXPECT_TRUE(install->IsEnabled());
  // An empty folder disables Install again, a typed one enables it.
  wxUIActionSimulator sim;
  Click(folder);
  // Select all and delete clears whatever default folder was there, so the text typed next stands
  // alone as "/x".
  sim.Char('A', wxMOD_CONTROL);
  sim.Char(WXK_DELETE);
  testsupport::PumpEvents(200);
  EXPECT_EQ(folder->GetValue(), "");
  EXPECT_FALSE(install->IsEnabled());
  sim.Text("/x");
  testsupport::PumpEvents(200);
  EXPECT_EQ(folder->GetValue(), "/x");
  EXPECT_TRUE(install->IsEnabled());
  // The folder is still "/x" here, so declining alone must disable Install: neither condition is
  // enough without the other.
  Click(Find<wxRadioButton>(dialog, setup::kIdDecline));
  EXPECT_FALSE(install->IsEnabled());
  Click(Find<wxRadioButton>(dialog, setup::kIdAccept));

  // Browse: the folder dialog opens on the folder typed; its choice
  // replaces it.
  const std::string chosen = dir / "chosen";
  fs::create_directories(chosen);
  std::string dirDialogShot;
  // The folder dialog is the toolkit's own window: it is found through
  // the hook every modal dialog passes.
  struct DialogWatch : wxModalDialogHook {
    int Enter(wxDialog* dialog) override {
      current = dialog;
      // wxID_NONE lets the dialog open as usual; another value would be taken as its result and it
      // would not be shown.
      return wxID_NONE;
    }
    // Clearing the pointer keeps the timer's action from using a dialog that has closed.
    void Exit(wxDialog*) override { current = nullptr; }
    wxDialog* current = nullptr;
  } watch;
  watch.Register();
  Later pick(300, [&] {
    auto* dirDialog = dynamic_cast<wxDirDialog*>(watch.current);
    // The cast also gives null when no dialog is open or another kind is, and the timer then tries
    // again 300 ms later.
    if (!dirDialog || !dirDialog->IsShown()) return false;
    testsupport::PumpEvents(500);
    dirDialog->SetPath(chosen);
    testsupport::PumpEvents(500);
    dirDialogShot = testsupport::SaveWholeScreen("setup-browse");
    EXPECT_EQ(dirDialog->GetMessage(), "Please select the folder you want to install Zarquel");
    // The user takes the folder the chooser shows.
    wxUIActionSimulator keys;
    keys.Char(WXK_RETURN);
    return true;
  });
  Click(Find<wxButton>(dialog, setup::kIdBrowse));
  // Waits up to 100 x 100 ms, ten seconds, for the choice to replace "/x".
  for (int i = 0; i < 100 && folder->GetValue() == "/x"; ++i) testsupport::PumpEvents(100);
  EXPECT_FALSE(dirDialogShot.empty()) << "the folder dialog did not open";
  EXPECT_EQ(folder->GetValue().utf8_string(), chosen);

  // Install: the progress dialog shows the steps; the completion message
  // comes while it is up.
  std::vector<std::string> boxes;
  std::string progressStep;
  setup::SetMessageBoxHandler([&](const std::string& message, long style) {
    boxes.push_back(message);
    EXPECT_TRUE(style & wxICON_INFORMATION);
    // The test holds no pointer to the progress dialog, so it is looked up by id. If it were not
    // up while the message shows, progressStep would stay empty and the check on it below would
    // fail.
    if (auto* progress = dynamic_cast<setup::ProgressDialog*>(wxWindow::FindWindowById(103))) {
      progressStep = progress->Step();
      testsupport::SaveScreenshot(*progress, "setup-progress");
    }
    return wxID_OK;
  });
  Click(install);
  for (int i = 0; i < 50 && ended < 0; ++i) testsupport::PumpEvents(100);
  EXPECT_EQ(ended, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Installation Complete!\n\nA shortcut to the Start menu and to your desktop has been created.");
  EXPECT_EQ(progressStep, "Creating shortcut...");
  EXPECT_EQ(testsupport::ReadFile(chosen + "/README.txt"), setuptest::Repetitive(9000));
  EXPECT_TRUE(fs::exists(dir / "Desktop/zarquel.desktop"));
  EXPECT_EQ(setup::ReadStoredInstallPath(false), chosen);
  EXPECT_TRUE(setup::ReadStoredAgreement(false));
  EXPECT_NE(testsupport::ReadFile(dir / "settings/settings.xml").find(dir / "docs"), std::string::npos)
      << "PathSaveAs is stored after the installation";
  testsupport::PumpEvents(100);
}

TEST_F(SetupWindows, CancelEndsWith1223AndAFailedFolderKeepsTheDialogOpen) {
  setup::SetupState state = setup::StartState(setup::ParseSwitches({"/ND"}), env);
  // Set directly instead of by a click, so that Install can be pressed at once and only the folder
  // can make it fail.
  state.acceptedAgreement = true;
  // A file where the install folder should be: the folder name is invalid.
  testsupport::WriteFile(dir / "taken", "x");
  state.installFolder = dir / "taken";
  int64_t ended = -1;
  auto* dialog = new setup::SetupDialog(state, nullptr, payload.data(), payload.size(), nullptr, 0,
                                        [&](uint32_t code) { ended = code; });
  dialog->Show();
  testsupport::PumpEvents(300);
  EXPECT_EQ(Find<wxTextCtrl>(dialog, setup::kIdAgreement)->GetValue(), "") << "no agreement text: empty";
  EXPECT_FALSE(dynamic_cast<wxCheckBox*>(dialog->FindWindow(setup::kIdDesktop))->GetValue());
  std::vector<std::string> boxes;
  setup::SetMessageBoxHandler([&](const std::string& message, long style) {
    boxes.push_back(message);
    EXPECT_TRUE(style & wxICON_EXCLAMATION);
    return wxID_OK;
  });
  Click(Find<wxButton>(dialog, wxID_OK));
  ASSERT_EQ(boxes.size(), 1u);
  // `/` binds tighter than `+`, so the path is joined first and then placed between the quotes.
  EXPECT_EQ(boxes[0], "Error installing Zarquel in folder '" + dir / "taken" + "': Invalid Folder Name");
  EXPECT_EQ(ended, -1) << "the dialog stays for another folder";
  testsupport::SaveScreenshot(*dialog, "setup-dialog-after-failure");
  Click(Find<wxButton>(dialog, wxID_CANCEL));
  testsupport::PumpEvents(100);
  EXPECT_EQ(ended, 1223);
}

TEST_F(SetupWindows, TheFileInUseDialogEndsTheProgramOnRequestOrAbortsTheInstallation) {
  // Both rounds start from the same stubborn program; only the button pressed in the file-in-use
  // dialog differs.
  for (bool end : {true, false}) {
    SCOPED_TRACE(end ? "end it" : "abort");
    testsupport::TempDir folder;
    const std::string program = folder / "install/zarquel";
    fs::create_directories(folder / "install");
    const pid_t stubborn = StartStubborn(program);
    ASSERT_GT(stubborn, 0);
    for (int i = 0; i < 100 && setup::RunningInstances(program).empty(); ++i) testsupport::PumpEvents(20);
    ASSERT_EQ(setup::RunningInstances(program), std::vector<pid_t>{stubborn});

    std::vector<std::string> boxes;
    setup::SetMessageBoxHandler([&](const std::string& message, long) {
      boxes.push_back(message);
      return wxID_YES;
    });
    std::string shot;
    std::string fileText;
    // Must be started before ExtractPayload, which does not return while the dialog is open. The
    // label and the screenshot are taken before the click, since the click closes the dialog.
    Later press(300, [&] {
      for (wxWindow* top : wxTopLevelWindows) {
        auto* inUse = dynamic_cast<setup::FileInUseDialog*>(top);
        if (!inUse || !inUse->IsModal()) continue;
        fileText = inUse->FindWindow(setup::kIdFileInUse)->GetLabel().utf8_string();
        shot = testsupport::SaveScreenshot(*inUse, "setup-file-in-use");
        Click(inUse->FindWindow(end ? setup::kIdEndProgram : setup::kIdAbortInstall));
        return true;
      }
      return false;
    });
    setup::InstallPlan plan = setuptest::PlanIn(folder);
    // The program ignores SIGTERM, so this wait runs out in both rounds; a short one keeps the
    // test quick.
    plan.closeWaitMs = 300;
    setup::DialogUi ui(nullptr, nullptr);
    setup::Installation installation(plan, ui);
    ASSERT_EQ(installation.PrepareInstallFolder(), 0u);
    const std::vector<uint8_t> update = setup::PackPayload({setuptest::Item("zarquel", "the new program")}, 6);
    const bool ok = installation.ExtractPayload(update.data(), update.size());
    EXPECT_FALSE(shot.empty()) << "the file-in-use dialog did not show";
    EXPECT_EQ(fileText, "Error installing file '" + program + "'");
    if (end) {
      EXPECT_TRUE(ok);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].find("Are you sure you want to terminate"), std::string::npos);
      EXPECT_EQ(testsupport::ReadFile(program), "the new program");
      int status = 0;
      // Reaps the child and shows how it ended: SIGKILL, as SIGTERM has no effect on it.
      EXPECT_EQ(waitpid(stubborn, &status, 0), stubborn);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(installation.ExitCode(), 1223u);
      EXPECT_TRUE(boxes.empty());
      EXPECT_NE(testsupport::ReadFile(program), "the new program");
      // Aborting leaves the program running, so the test has to end and reap it itself.
      kill(stubborn, SIGKILL);
      waitpid(stubborn, nullptr, 0);
    }
    // The handler refers to this round's `boxes`, which goes away at the end of the loop body.
    setup::SetMessageBoxHandler(nullptr);
  }
}

TEST_F(SetupWindows, UpdateModePressesInstallAtOnceWithoutTheCompletionMessage) {
  // An earlier installation accepted the agreement; "/U" installs again.
  setup::StoreInstallValues(false, dir / "installed", true);
  // StartState picks up the stored folder and agreement, so the values must be stored before this.
  // Nothing is clicked in this test: showing the dialog is enough to start the installation.
  setup::SetupState state = setup::StartState(setup::ParseSwitches({"-u"}), env);
  EXPECT_EQ(state.installFolder, dir / "installed");
  std::vector<std::string> boxes;
  setup::SetMessageBoxHandler([&](const std::string& message, long) {
    boxes.push_back(message);
    return wxID_OK;
  });
  int64_t ended = -1;
  auto* dialog = new setup::SetupDialog(state, nullptr, payload.data(), payload.size(), nullptr, 0,
                                        [&](uint32_t code) { ended = code; });
  EXPECT_FALSE(dynamic_cast<wxCheckBox*>(dialog->FindWindow(setup::kIdLaunch))->GetValue());
  dialog->Show();
  for (int i = 0; i < 50 && ended < 0; ++i) testsupport::PumpEvents(100);
  EXPECT_EQ(ended, 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(testsupport::ReadFile(dir / "installed/SampleFiles/Family.zql"), "PK sample");
}

TEST(SetupMessages, EachQuestionHasItsButtonsIconAndAnswers) {
  struct Seen {
    std::string text;
    long style = 0;
  } seen;
  int reply = wxID_YES;
  setup::SetMessageBoxHandler([&](const std::string& text, long style) {
    // Keeps the last question for the checks and answers with `reply`, read by reference, so the
    // loops change the answer without setting a new handler.
    seen = {text, style};
    return reply;
  });
  setup::DialogUi ui(nullptr, nullptr);
  // Abort/Retry/Ignore: the exclamation its text implies, Retry the default.
  const long fileStyle = wxYES_NO | wxCANCEL | wxNO_DEFAULT | wxICON_EXCLAMATION;
  const std::pair<int, setup::FileErrorChoice> fileAnswers[] = {{wxID_YES, setup::FileErrorChoice::kAbort},
                                                                {wxID_NO, setup::FileErrorChoice::kRetry},
                                                                {wxID_CANCEL, setup::FileErrorChoice::kIgnore}};
  for (const auto& [button, choice] : fileAnswers) {
    reply = button;
    EXPECT_EQ(ui.AskFileError("Unable to install file '%s'"), choice);
    EXPECT_EQ(seen.style, fileStyle);
    // The "%s" must come through unchanged: the text is shown as it is, not used as a format.
    EXPECT_EQ(seen.text, "Unable to install file '%s'");
  }
  const std::pair<int, setup::Answer> answers[] = {
      {wxID_YES, setup::Answer::kYes}, {wxID_NO, setup::Answer::kNo}, {wxID_CANCEL, setup::Answer::kCancel}};
  for (const auto& [button, answer] : answers) {
    reply = button;
    EXPECT_EQ(ui.AskYesNoCancel("My Documents?"), answer);
    EXPECT_EQ(seen.style, wxYES_NO | wxCANCEL | wxICON_QUESTION);
  }
  ui.ShowError("failed");
  EXPECT_EQ(seen.style, wxOK | wxICON_EXCLAMATION);
  ui.ShowInformation("done");
  EXPECT_EQ(seen.style, wxOK | wxICON_INFORMATION);
  // This test has no fixture to reset the handler, which refers to `seen` and `reply` on this
  // stack frame.
  setup::SetMessageBoxHandler(nullptr);
}
