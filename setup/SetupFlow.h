#pragma once
// The setup program's command line, its default folders and what pressing
// Install does, apart from the windows.
//
// Switches begin with '/' or '-' and are compared without regard to case;
// other arguments are skipped, unknown switches ignored:
//   Path <folder>        the install folder (the stored one is not read);
//                        without a folder after it the scan stops
//   PathDefault <folder> the install folder when none is stored
//   PathSaveAs <folder>  the editor's documents folder, stored after a
//                        successful installation; without a folder the
//                        scan stops
//   U                    update: Install is pressed at once, the editor is
//                        not launched, no completion message
//   USilent              update, and no questions: a failure ends the run
//   Hidden               update, silent, and no dialog at all
//   CU                   shortcuts for the current user only
//   ND                   no desktop shortcut
//   Uninstall            remove what the install folder's record lists
//
// Values the editor shares are kept in its settings: the user's store, or
// the machine's store when run as root (nothing is written into another
// user's folders): "InstallPath" and "UserAcceptedAgreement" ("N"/"Y")
// under "Software\<company>\Zarquel", the skins folder as "Path.Skins" of
// its "ReportGenerator" section, "PathSaveAs" under "Software\<company>".
//
// Exit codes: 0; 1223 when the user cancels; the error of a file that could
// not be installed; 29 when a line of the record was not written whole; 13
// when the setup program carries no payload or a damaged one (nothing is
// written then, not even the stored values).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "setup/Installer.h"

namespace setup {

inline constexpr char kSetupCaption[] = "Zarquel\u00ae 2016 Setup";

struct SetupSwitches {
  std::optional<std::string> path;
  std::optional<std::string> pathDefault;
  std::optional<std::string> pathSaveAs;
  bool update = false;
  bool silent = false;
  bool hidden = false;
  bool currentUser = false;
  bool noDesktop = false;
  bool uninstall = false;
};

SetupSwitches ParseSwitches(const std::vector<std::string>& arguments);

// The folders of this user (or of the machine, as root), read from the
// environment and the XDG user folders. ZARQUEL_SETUP_PER_USER=1 in the
// environment makes root install for itself like any user.
struct SetupEnvironment {
  bool asRoot = false;
  std::string dataHome;        // $XDG_DATA_HOME, ~/.local/share
  std::string shortcutHome;    // where applications/ lies: dataHome, /usr/share as root
  std::string desktopFolder;   // XDG desktop folder (none as root)
  std::string documentsFolder; // XDG documents folder
};
SetupEnvironment CurrentEnvironment();

struct SetupState {
  SetupSwitches switches;
  SetupEnvironment environment;
  std::string installFolder;
  std::string skinsFolder;
  bool acceptedAgreement = false;
  bool desktopShortcut = true;
  bool launch = true;
  uint32_t exitCode = 0;
};

// The state at start: the switches, then the stored values, then the
// defaults ($XDG_DATA_HOME/zarquel, or /opt/zarquel as root).
SetupState StartState(const SetupSwitches& switches, const SetupEnvironment& environment);

// Stored values.
std::optional<std::string> ReadStoredInstallPath(bool asRoot);
bool ReadStoredAgreement(bool asRoot);
void StoreInstallValues(bool asRoot, const std::string& folder, bool accepted);

// What the Install button does with the state's folder and choices: the
// folder (with the documents-folder fallback on access denied), the
// payload, the finish; the install folder and the agreement are stored once
// the payload is in place. True when the run is over (success, or any failure
// when silent): the dialog then ends; false leaves the dialog open for
// another folder. The state's folder changes when the fallback was taken.
bool RunInstall(SetupState& state, InstallUi& ui, const uint8_t* payload, size_t payloadSize,
                const uint8_t* program, size_t programSize);

// The uninstall switch: removes what the record of the install folder
// lists. The exit code.
uint32_t RunUninstall(SetupState& state, InstallUi* ui);

}  // namespace setup
