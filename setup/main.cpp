// zarquel-setup: installs the editor from the files appended to this
// program, or (as the uninstaller it leaves in the install folder, with
// "/Uninstall") removes what the installation recorded.

#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/msgdlg.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/settings/SettingsStore.h"
#include "setup/Payload.h"
#include "setup/SetupDialogs.h"
#include "setup/SetupFlow.h"

namespace {

std::string OwnPath() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, size_t(n)) : std::string();
}

// The questions of a hidden run: none are asked (it is silent), steps go
// to nowhere, errors to standard error.
class QuietUi : public setup::InstallUi {
 public:
  void ShowStep(const std::string&) override {}
  setup::FileErrorChoice AskFileError(const std::string& text) override {
    std::fprintf(stderr, "zarquel-setup: %s\n", text.c_str());
    return setup::FileErrorChoice::kAbort;
  }
  setup::Answer AskYesNoCancel(const std::string&) override { return setup::Answer::kCancel; }
  void ShowError(const std::string& text) override { std::fprintf(stderr, "zarquel-setup: %s\n", text.c_str()); }
  void ShowInformation(const std::string&) override {}
  bool WaitForProgramEnd(const std::string&) override { return false; }
};

// A message box before any window of the setup: its data is unusable.
void ShowStartError(int argc, char** argv, const std::string& text) {
  wxInitializer toolkit(argc, argv);
  if (!toolkit.IsOk()) return;
  wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(setup::kSetupCaption), wxOK | wxICON_ERROR);
}

class SetupApp : public wxApp {
 public:
  SetupApp(setup::SetupState& state, setup::AppendedBlocks& blocks, std::optional<std::string> agreement)
      : m_state(state), m_blocks(blocks), m_agreement(std::move(agreement)) {}

  bool OnInit() override {
    SetAppName("zarquel-setup");
    SetAppDisplayName("Zarquel Setup");
    auto* dialog = new setup::SetupDialog(
        m_state, m_agreement ? &*m_agreement : nullptr, m_blocks.PayloadSize() ? m_blocks.Payload() : nullptr,
        m_blocks.PayloadSize(), m_blocks.Program(), m_blocks.ProgramSize(), [this](uint32_t code) {
          m_state.exitCode = code;
          ExitMainLoop();
        });
    SetTopWindow(dialog);
    dialog->Show();
    return true;
  }

 private:
  setup::SetupState& m_state;
  setup::AppendedBlocks& m_blocks;
  std::optional<std::string> m_agreement;
};

}  // namespace

int main(int argc, char** argv) {
  // Linux passes on the low 8 bits of the exit code: 1223 (cancelled)
  // arrives as 199.
  std::vector<std::string> arguments(argv + 1, argv + argc);
  const setup::SetupSwitches switches = setup::ParseSwitches(arguments);
  setup::SetupState state = setup::StartState(switches, setup::CurrentEnvironment());
  const std::string self = OwnPath();

  if (switches.uninstall) {
    // The uninstaller lies in the install folder it removes.
    if (!switches.path && !self.empty()) state.installFolder = self.substr(0, self.rfind('/'));
    const uint32_t code = setup::RunUninstall(state, nullptr);
    FlushSettings();
    return int(code);
  }

  setup::AppendedBlocks blocks;
  std::string message;
  // Nothing is written (no uninstaller, record, settings or desktop entry)
  // unless the whole payload reads: a setup that lost its data refuses.
  if (!setup::LoadSetupBlocks(self, blocks, message)) {
    const std::string text = setup::DamagedSetupMessage(message);
    std::fprintf(stderr, "zarquel-setup: %s\n", text.c_str());
    if (!switches.silent) ShowStartError(argc, argv, text);
    return 13;
  }
  std::optional<std::string> agreement;
  if (blocks.AgreementSize()) agreement = setup::LoadAgreementText(blocks.Agreement(), blocks.AgreementSize());

  if (switches.hidden) {
    // A hidden run asks nothing; the agreement's stored state is kept as
    // it was.
    QuietUi ui;
    setup::RunInstall(state, ui, blocks.PayloadSize() ? blocks.Payload() : nullptr, blocks.PayloadSize(),
                      blocks.Program(), blocks.ProgramSize());
    FlushSettings();
    return int(state.exitCode);
  }

  wxApp::SetInstance(new SetupApp(state, blocks, std::move(agreement)));
  const int result = wxEntry(argc, argv);
  FlushSettings();
  return result != 0 && state.exitCode == 0 ? result : int(state.exitCode);
}
